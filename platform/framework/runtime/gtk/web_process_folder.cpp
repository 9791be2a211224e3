#include "platform/framework/runtime/gtk/web_process_folder.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk {

Result<std::string> web_process_folder() {
  namespace fs = std::filesystem;
  std::vector<fs::path> folders;
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    folders.push_back((program.parent_path() / FW_WEB_PROCESS_INSTALLED_DIR).lexically_normal());
  }
  folders.emplace_back(FW_WEB_PROCESS_BUILD_DIR);
  std::string looked;
  for (const fs::path& folder : folders) {
    if (fs::is_regular_file(folder / web_process::kExtensionFile, error)) return folder.string();
    looked += (looked.empty() ? "" : ", ") + folder.string();
  }
  return base::unexpected(Error{ErrorKind::Refused, "the web-process extension " +
                                                        std::string(web_process::kExtensionFile) +
                                                        " is missing (looked in " + looked + ")"});
}

}  // namespace fw::gtk
