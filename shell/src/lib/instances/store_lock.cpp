#include "shell/src/lib/instances/store_lock.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include "platform/base/unique_fd.h"

namespace brindlemoor {
namespace {

// The folder whose lock this process holds: its descriptor lives until the process ends.
base::UniqueFd& held_folder() {
  static base::UniqueFd held;
  return held;
}

bool same_folder(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

StoreFolderHold hold_store_folder(const std::optional<std::filesystem::path>& dir) {
  if (!dir) return StoreFolderHold::NotLockable;
  std::error_code ignored;
  std::filesystem::create_directories(*dir, ignored);
  base::UniqueFd folder(::open(dir->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return StoreFolderHold::NotLockable;
  // A second lock on another descriptor of the same folder would collide with our own.
  if (held_folder().get() >= 0 && same_folder(held_folder().get(), folder.get())) {
    return StoreFolderHold::Held;
  }
  if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? StoreFolderHold::HeldElsewhere : StoreFolderHold::NotLockable;
  }
  held_folder() = std::move(folder);
  return StoreFolderHold::Held;
}

}  // namespace brindlemoor
