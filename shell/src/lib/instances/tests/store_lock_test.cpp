// The lock on the store folder that keeps a second program out of it.

#include "shell/src/lib/instances/store_lock.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor::test_support {
namespace {

// The folder's lock as another program tries it: through a descriptor of its own.
base::UniqueFd lock_as_another_program(const std::filesystem::path& dir) {
  base::UniqueFd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) return base::UniqueFd();
  return folder;
}

TEST(StoreLock, outcome_for_each_kind_of_store_folder) {
  TempDir temp;
  const std::filesystem::path taken = temp.path() / "taken";
  std::filesystem::create_directories(taken);
  base::UniqueFd other = lock_as_another_program(taken);
  ASSERT_GE(other.get(), 0);
  write_file(temp.path() / "a-file", "");

  struct Row {
    const char* name;
    std::optional<std::filesystem::path> dir;
    StoreFolderHold expected;
  };
  const Row rows[] = {
      {"a missing folder, made first", temp.path() / "new" / "deeper", StoreFolderHold::Held},
      {"the folder this process holds, asked again", temp.path() / "new" / "deeper",
       StoreFolderHold::Held},
      {"a folder that another program holds", taken, StoreFolderHold::HeldElsewhere},
      {"no folder named", std::nullopt, StoreFolderHold::NotLockable},
      {"a folder where a file stands", temp.path() / "a-file", StoreFolderHold::NotLockable},
      {"a folder below a file", temp.path() / "a-file" / "below", StoreFolderHold::NotLockable},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(hold_store_folder(row.dir), row.expected) << row.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "new" / "deeper"));
}

TEST(StoreLock, held_folder_keeps_another_program_out_until_another_folder_is_held) {
  TempDir temp;
  const std::filesystem::path first = temp.path() / "first";
  const std::filesystem::path second = temp.path() / "second";
  ASSERT_EQ(hold_store_folder(first), StoreFolderHold::Held);
  EXPECT_LT(lock_as_another_program(first).get(), 0);

  ASSERT_EQ(hold_store_folder(second), StoreFolderHold::Held);
  EXPECT_GE(lock_as_another_program(first).get(), 0) << "the first folder is free again";
  EXPECT_LT(lock_as_another_program(second).get(), 0);
}

// The program restarts itself by exec: the new image must find the folder free of old holds.
TEST(StoreLock, program_started_by_exec_inherits_no_descriptor_of_the_held_folder) {
  TempDir temp;
  ASSERT_EQ(hold_store_folder(temp.path()), StoreFolderHold::Held);
  const std::string script =
      "for fd in /proc/self/fd/*; do readlink \"$fd\"; done | "
      "grep -qxF '" +
      temp.path().string() + "' && exit 1; exit 0";
  pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the started program holds the folder open";
}

}  // namespace
}  // namespace brindlemoor::test_support
