/*
 * Finds the folder that holds the web-process extension, starting from the running program's own
 * path. It uses the installed folder relative to the program; in builds that define FW_BUILD_TREE,
 * it uses the build's folder instead when the program lies inside the build tree. Either way it
 * succeeds only when the extension is a regular file in that folder.
 */
#include "platform/framework/runtime/gtk/web_process_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk {

#ifdef FW_BUILD_TREE
namespace {

// Compares whole path components, so /a/b lies in /a, but /a/bc does not lie in /a/b.
bool lies_in(const std::filesystem::path& path, const std::filesystem::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

}  // namespace
#endif

Result<std::string> web_process_folder() {
  namespace fs = std::filesystem;
  std::error_code error;
  // /proc/self/exe links to the running program's file; without /proc, the link cannot be read.
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return base::unexpected(
        Error{ErrorKind::Refused, "the program's own path is unknown: " + error.message()});
  }
  // lexically_normal folds ".." steps in the text alone, without looking at the file system.
  fs::path folder = (program.parent_path() / FW_WEB_PROCESS_INSTALLED_DIR).lexically_normal();
#ifdef FW_BUILD_TREE
  // A program of the build tree takes the build's extension, an installed one its own.
  fs::path build_tree = fs::weakly_canonical(FW_BUILD_TREE, error);
  if (!error && lies_in(program, build_tree)) folder = FW_WEB_PROCESS_BUILD_DIR;
#endif
  // An error while checking counts the same as a missing file.
  if (!fs::is_regular_file(folder / web_process::kExtensionFile, error)) {
    return base::unexpected(Error{
        ErrorKind::Refused, "the web-process extension " +
                                (folder / web_process::kExtensionFile).string() + " is missing"});
  }
  return folder.string();
}

}  // namespace fw::gtk
