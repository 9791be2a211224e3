/*
 * Checks that UniqueFd's moves leave -1 behind and close only from the final owner, and that reset
 * closes the old descriptor while release gives it back open.
 */
#include "platform/base/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace base {
namespace {

// fcntl with F_GETFD fails on a closed number, so -1 means closed.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(UniqueFd, descriptor_closes_once_when_its_last_owner_goes) {
  const int fd = open_null();
  {
    UniqueFd first(fd);
    UniqueFd second(std::move(first));
    EXPECT_EQ(first.get(), -1);
    UniqueFd third;
    third = std::move(second);
    EXPECT_EQ(second.get(), -1);
    EXPECT_EQ(third.get(), fd);
    EXPECT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));
}

TEST(UniqueFd, reset_closes_the_old_descriptor_and_release_hands_it_back_open) {
  const int old_fd = open_null();
  const int new_fd = open_null();
  UniqueFd owner(old_fd);
  owner.reset(new_fd);
  EXPECT_FALSE(is_open(old_fd));
  // After release the test owns new_fd and closes it itself.
  EXPECT_EQ(owner.release(), new_fd);
  EXPECT_EQ(owner.get(), -1);
  EXPECT_TRUE(is_open(new_fd));
  ::close(new_fd);
}

}  // namespace
}  // namespace base
