#include "platform/updater/install_folder.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/private_folder.h"

namespace updater {
namespace {

constexpr std::string_view kPrefix = "update-";

UpdateError folder_error(int error) {
  return UpdateError{std::string("Could not make a folder for the update: ") +
                     std::strerror(error)};
}

// The folder's descriptor with its lock taken, or none (another process holds it, or it is gone).
base::UniqueFd open_locked(const std::filesystem::path& folder, int wait) {
  base::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return {};
  if (::flock(fd.get(), LOCK_EX | wait) != 0) return {};
  return fd;
}

}  // namespace

base::Result<InstallFolder, UpdateError> InstallFolder::make(
    const std::filesystem::path& updates_folder) {
  if (auto made = base::make_private_folders(updates_folder); !made) {
    return base::unexpected(folder_error(made.error().value()));
  }
  // mkdtemp makes the folder 0700.
  std::string pattern = (updates_folder / (std::string(kPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return base::unexpected(folder_error(errno));
  // NOTE: A start that cleans up in the moment between making and locking removes the folder;
  //       writing into it then fails with a clear error, nothing worse.
  base::UniqueFd lock = open_locked(pattern, 0);
  if (lock.get() < 0) {
    const int failure = errno;
    ::rmdir(pattern.c_str());
    return base::unexpected(folder_error(failure));
  }
  return InstallFolder(std::filesystem::path(pattern), std::move(lock));
}

InstallFolder::~InstallFolder() {
  // A moved-from folder holds no lock and owns nothing.
  if (lock_.get() < 0) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // Closed only now, so that the folder is locked for as long as it exists.
  lock_.reset();
}

void remove_stale_install_folders(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPrefix) || !entry.is_directory(error) || entry.is_symlink(error)) {
      continue;
    }
    // A folder whose lock is free belongs to a process that has ended: its installer has run,
    // or its download broke off.
    base::UniqueFd lock = open_locked(entry.path(), LOCK_NB);
    if (lock.get() < 0) continue;
    std::filesystem::remove_all(entry.path(), error);
    lock.reset();
  }
}

}  // namespace updater
