#include "shell/src/lib/instances/atomic_write.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using namespace test_support;

const std::string kOld = "old content, whole";
const std::string kNew = "new content that is somewhat longer than the old one";

TEST(AtomicWrite, replaces_the_file_and_leaves_no_temporary_file) {
  TempDir dir;
  write_file(dir.path() / "f.json", kOld);
  ASSERT_TRUE(write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
  EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"});
}

TEST(AtomicWrite, creates_a_missing_file_with_the_mode_of_the_umask) {
  TempDir dir;
  const mode_t old_mask = ::umask(022);
  const bool written =
      write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value();
  ::umask(old_mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "f.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

struct FaultCase {
  const char* name;
  FsCall failing;
  WriteStep step;
};

TEST(AtomicWrite, a_failing_step_keeps_the_old_file_whole_and_removes_the_temporary_file) {
  const std::vector<FaultCase> cases = {
      {"create_fails", FsCall::CreateUnique, WriteStep::Create},
      {"write_fails_half_way", FsCall::WriteAll, WriteStep::Write},
      {"sync_fails", FsCall::Sync, WriteStep::Sync},
      {"close_fails", FsCall::Close, WriteStep::Close},
      {"rename_fails", FsCall::Rename, WriteStep::Rename},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.path() / "f.json", kOld);
    FaultyFileSystem files;
    files.failing = {c.failing};
    auto written = write_file_atomically(files, dir.path(), "f.json", kNew);
    ASSERT_FALSE(written.has_value()) << c.name;
    EXPECT_EQ(written.error().step, c.step) << c.name;
    EXPECT_EQ(read_file(dir.path() / "f.json"), kOld) << c.name;
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"}) << c.name;
  }
}

TEST(AtomicWrite, a_failing_folder_flush_after_the_rename_still_counts_as_written) {
  TempDir dir;
  FaultyFileSystem files;
  files.failing = {FsCall::SyncDir};
  EXPECT_TRUE(write_file_atomically(files, dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
  EXPECT_EQ(files.calls.back(), FsCall::SyncDir);
}

TEST(AtomicWrite, flushes_the_file_before_the_rename_and_the_folder_after_it) {
  TempDir dir;
  FaultyFileSystem files;
  ASSERT_TRUE(write_file_atomically(files, dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(files.calls, (std::vector<FsCall>{FsCall::CreateUnique, FsCall::WriteAll, FsCall::Sync,
                                              FsCall::Close, FsCall::Rename, FsCall::SyncDir}));
}

TEST(AtomicWrite, a_folder_without_write_permission_keeps_the_old_file) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  write_file(dir.path() / "f.json", kOld);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  auto written = write_file_atomically(real_file_system(), dir.path(), "f.json", kNew);
  ::chmod(dir.path().c_str(), 0700);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().step, WriteStep::Create);
  EXPECT_EQ(read_file(dir.path() / "f.json"), kOld);
  EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"});
}

TEST(AtomicWrite, a_missing_folder_fails_at_create) {
  TempDir dir;
  auto written = write_file_atomically(real_file_system(), dir.path() / "missing", "f.json", kNew);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().step, WriteStep::Create);
  EXPECT_EQ(written.error().error, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace brindlemoor
