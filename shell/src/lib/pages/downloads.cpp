#include "shell/src/lib/pages/downloads.h"

#include <filesystem>
#include <optional>

#include "platform/base/text.h"
#include "platform/base/thread.h"
#include "platform/framework/paths.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/app/warning.h"
#include "shell/src/lib/pages/download_path.h"
#include "shell/src/lib/pages/viewer_window.h"

namespace brindlemoor {
namespace {

// The last component of a path, or nothing when that is a root or a parent-folder reference. A
// trailing "/" and "." components name nothing of their own ("a/./" ends in "a").
std::optional<std::filesystem::path> path_file_name(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> last;
  for (const std::filesystem::path& part : path) {
    if (!part.empty() && part != ".") last = part;
  }
  if (!last || *last == ".." || last->has_root_directory()) return std::nullopt;
  return last;
}

// Puts a requested download into the Downloads folder under a free name, when both are known.
void place_in_downloads(const fw::ApplicationHandle& app, fw::DownloadEvent& event) {
  // The user's Downloads folder, when one is known.
  auto folder = fw::downloads_folder(fw::path_service(app));
  // The file name of the engine's proposal, without its folder.
  auto name = path_file_name(event.destination);
  // Without a folder or a name the engine's proposal stands.
  if (!folder || !name) return;
  // NOTE: a Downloads folder that does not exist yet is made first, as the user-directory tools
  //       would have made it; the engine cannot save into a missing folder and would lose the
  //       download without a word. When it cannot be made, the proposal stands as well.
  if (!make_download_folder(*folder)) return;
  // A free name in that folder. The name is taken as text; bytes that are no UTF-8 become
  // U+FFFD. It leaves room for the engine's suffix while the download runs.
  // NOTE: a name given to a running download stays taken until that download ends: the engine
  //       makes its file a moment later, and downloads answered at the same moment would all get
  //       one name, and all but one would fail.
  auto held = app_state(app).running_downloads.lock_or_panic();
  event.destination =
      unique_download_path(std::move(folder).value(), base::to_valid_utf8(name->string()),
                           fw::kDownloadSuffixBytes, *held);
  held->insert(event.destination);
}

// NOTE: a download that ends frees its name, and one that failed is told to the user, who would
// otherwise look in vain for the file (the engine leaves nothing of it).
void end_download(const fw::ApplicationHandle& app, const fw::DownloadEvent& event) {
  app_state(app).running_downloads.lock_or_panic()->erase(event.destination);
  if (event.success) return;
  const std::string what = event.destination.empty()
                               ? event.url
                               : base::to_valid_utf8(event.destination.filename().string());
  show_warning(app, "Der Download ging nicht: " + what);
}

}  // namespace

bool on_instance_download(const fw::ApplicationHandle& app, const fw::WebviewRef&,
                          fw::DownloadEvent& event) {
  // A finished download frees its name; a failed one is told.
  if (event.kind != fw::DownloadEvent::Kind::Requested) {
    end_download(app, event);
    return true;
  }
  place_in_downloads(app, event);
  // Every download is allowed, wherever it now goes.
  return true;
}

bool on_viewer_download(const fw::ApplicationHandle& app, const std::string& label,
                        const fw::WebviewRef&, fw::DownloadEvent& event) {
  // A finished download frees its name; a failed one is told.
  if (event.kind != fw::DownloadEvent::Kind::Requested) {
    end_download(app, event);
    return true;
  }
  place_in_downloads(app, event);
  // Whatever became of the destination, the window goes soon; nothing waits for it.
  base::spawn_detached([handle = fw::clone_app_handle(app), label]() mutable {
    close_viewer_later(std::move(handle), std::move(label));
  });
  // Every download is allowed, wherever it now goes.
  return true;
}

}  // namespace brindlemoor
