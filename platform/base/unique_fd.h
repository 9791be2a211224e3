#pragma once

// An owned file descriptor: exactly one UniqueFd holds a descriptor at a time, and it closes it
// when destroyed or reset. Moving hands the descriptor on and leaves the source holding none (-1).
// A negative number means "none" and is never closed, so the result of a failed open can be
// stored as it is and tested with `get() < 0`.
//
// Closing here ignores close's error and may change errno: read errno before the owner goes.
// Where a close error matters (a written file), take the descriptor with `release` and close it
// yourself.
//
// Threading: any thread; a UniqueFd belongs to one owner.

#include <utility>

#include <unistd.h>

namespace base {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of `fd` (a negative value: none).
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  // The descriptor, still owned here; negative when there is none.
  int get() const { return fd_; }
  // Gives up ownership without closing: the caller closes the returned descriptor.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  // Closes the held descriptor, if any, and takes ownership of `fd`.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace base
