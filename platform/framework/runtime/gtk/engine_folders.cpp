/*
 * Names the engine's data and cache folders under the user's XDG folders, and makes one folder
 * private. The folder and its missing parents are made, the path is checked to be a folder, and
 * its mode is set to 0700 only where it differs; each failure gives a Refused error that names the
 * folder and the reason.
 */
#include "platform/framework/runtime/gtk/engine_folders.h"

#include <cerrno>
#include <cstring>

#include <glib.h>
#include <sys/stat.h>

#include "platform/base/private_folder.h"

namespace fw::gtk {

namespace {

constexpr mode_t kPrivate = 0700;

// The message reads "the folder <path> <reason>", e.g. "the folder /a/b is no folder".
Error folder_error(const std::filesystem::path& folder, const std::string& reason) {
  return Error{ErrorKind::Refused, "the folder " + folder.string() + " " + reason};
}

}  // namespace

EngineFolders engine_folders(const std::string& identifier) {
  return {.data = std::filesystem::path(g_get_user_data_dir()) / identifier,
          .cache = std::filesystem::path(g_get_user_cache_dir()) / identifier};
}

Result<void> make_private_folder(const std::filesystem::path& folder) {
  // Missing parents too, each 0700 less the umask.
  if (auto made = base::make_private_folders(folder); !made) {
    return base::unexpected(folder_error(folder, "cannot be made: " + made.error().message()));
  }
  struct stat info {};
  // The path is checked again after making, so a path that vanished or is not a folder is refused
  // here.
  if (::stat(folder.c_str(), &info) != 0) {
    return base::unexpected(folder_error(folder, std::string("is gone: ") + std::strerror(errno)));
  }
  if (!S_ISDIR(info.st_mode)) return base::unexpected(folder_error(folder, "is no folder"));
  // Exactly 0700: a new folder lost what the umask takes, an earlier version's has more.
  if ((info.st_mode & 07777) != kPrivate && ::chmod(folder.c_str(), kPrivate) != 0) {
    return base::unexpected(
        folder_error(folder, std::string("cannot be made private: ") + std::strerror(errno)));
  }
  return {};
}

}  // namespace fw::gtk
