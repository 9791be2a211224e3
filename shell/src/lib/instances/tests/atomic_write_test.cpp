/*
 * Tests write_file_atomically, which replaces a file by writing a temporary file and renaming it
 * over the old one, and remove_stale_temporaries. The calls go either to the real file system or
 * to FaultyFileSystem. FaultyFileSystem records each call in order and fails those listed in
 * failing. A failure must name the step it happened in, keep the old content whole and leave no
 * temporary file. Other tests use real modes, owners and symbolic links. run_without_privileges
 * makes permission checks apply even when the suite runs as the superuser.
 */
#include "shell/src/lib/instances/atomic_write.h"

#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using namespace test_support;

// kNew is longer than kOld, so reading kOld back after a failure shows the file was not partly
// overwritten.
const std::string kOld = "old content, whole";
const std::string kNew = "new content that is somewhat longer than the old one";

// lstat describes a symbolic link itself rather than its target; when it fails the mode is zeroed,
// so any mode comparison then fails.
struct stat stat_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) info.st_mode = 0;
  return info;
}

// An ASSERT here returns only from this helper; the calling test carries on after a failed chmod.
void make_file(const std::filesystem::path& path, std::string_view content, mode_t mode) {
  write_file(path, content);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// A listing of only "f.json" shows the temporary file was renamed into place, not left beside it.
TEST(AtomicWrite, replaces_the_file_and_leaves_no_temporary_file) {
  TempDir dir;
  write_file(dir.path() / "f.json", kOld);
  ASSERT_TRUE(write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
  EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"});
}

TEST(AtomicWrite, creates_a_missing_file_with_the_mode_of_the_umask) {
  TempDir dir;
  // The umask is set to 022 for the write alone and restored before any assertion can return
  // early, so the process mask is not left changed; 0644 is 0666 with the 022 bits cleared.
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

// failing names the file system call made to fail; step is the WriteStep the error must report.
struct FaultCase {
  const char* name;
  FsCall failing;
  WriteStep step;
};

// The rows follow the order of the write: resolve, check writable, create the temporary, give it
// the old mode, write, sync, close, rename. Because f.json already exists, the CheckWritable and
// SetMode calls are made here; a first write, as in the call list below, skips them.
TEST(AtomicWrite, a_failing_step_keeps_the_old_file_whole_and_removes_the_temporary_file) {
  const std::vector<FaultCase> cases = {
      {"looking_at_the_old_file_fails", FsCall::EntryInfo, WriteStep::Resolve},
      {"write_check_fails", FsCall::CheckWritable, WriteStep::Check},
      {"create_fails", FsCall::CreateUnique, WriteStep::Create},
      {"giving_the_old_mode_fails", FsCall::SetMode, WriteStep::Permissions},
      {"write_fails_half_way", FsCall::WriteAll, WriteStep::Write},
      {"sync_fails", FsCall::Sync, WriteStep::Sync},
      {"close_fails", FsCall::Close, WriteStep::Close},
      {"rename_fails", FsCall::Rename, WriteStep::Rename},
  };
  for (const auto& c : cases) {
    TempDir dir;
    make_file(dir.path() / "f.json", kOld, 0604);  // a mode of its own, which the new file gets
    FaultyFileSystem files;
    files.failing = {c.failing};
    auto written = write_file_atomically(files, dir.path(), "f.json", kNew);
    ASSERT_FALSE(written.has_value()) << c.name;
    EXPECT_EQ(written.error().step, c.step) << c.name;
    EXPECT_EQ(read_file(dir.path() / "f.json"), kOld) << c.name;
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"}) << c.name;
  }
}

// The folder sync comes after the rename, when the new content is already in place, so its failure
// still counts as written; the last recorded call shows it was made.
TEST(AtomicWrite, a_failing_folder_flush_after_the_rename_still_counts_as_written) {
  TempDir dir;
  FaultyFileSystem files;
  files.failing = {FsCall::SyncDir};
  EXPECT_TRUE(write_file_atomically(files, dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
  EXPECT_EQ(files.calls.back(), FsCall::SyncDir);
}

// With no old file there is neither a write check nor a mode to copy. Sync comes before Rename so
// the content is on disk before the name points to it, and SyncDir follows so the rename itself is
// flushed.
TEST(AtomicWrite, flushes_the_file_before_the_rename_and_the_folder_after_it) {
  TempDir dir;
  FaultyFileSystem files;
  ASSERT_TRUE(write_file_atomically(files, dir.path(), "f.json", kNew).has_value());
  EXPECT_EQ(files.calls,
            (std::vector<FsCall>{FsCall::EntryInfo, FsCall::CreateUnique, FsCall::WriteAll,
                                 FsCall::Sync, FsCall::Close, FsCall::Rename, FsCall::SyncDir}));
}

// A 0500 folder forbids creating the temporary, so the failure is at Create. The mode is set back
// to 0700 before the assertions, so TempDir can still remove the folder when one of them returns
// early.
TEST(AtomicWrite, a_folder_without_write_permission_keeps_the_old_file) {
  run_without_privileges([] {
    TempDir dir;
    write_file(dir.path() / "f.json", kOld);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    auto written = write_file_atomically(real_file_system(), dir.path(), "f.json", kNew);
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().step, WriteStep::Create);
    EXPECT_EQ(read_file(dir.path() / "f.json"), kOld);
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"});
  });
}

// The folder would allow a rename, but the file's own 0444 is honoured: the check step refuses
// with permission_denied and the mode stays 0444.
TEST(AtomicWrite, a_read_only_file_in_a_writable_folder_stays_as_it_was) {
  run_without_privileges([] {
    TempDir dir;
    make_file(dir.path() / "f.json", kOld, 0444);
    auto written = write_file_atomically(real_file_system(), dir.path(), "f.json", kNew);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().step, WriteStep::Check);
    EXPECT_EQ(written.error().error, std::make_error_code(std::errc::permission_denied));
    EXPECT_EQ(read_file(dir.path() / "f.json"), kOld);
    EXPECT_EQ(stat_of(dir.path() / "f.json").st_mode & 07777, 0444u);
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"f.json"});
  });
}

TEST(AtomicWrite, the_new_file_gets_the_old_files_mode) {
  // Modes such as 0604, which a usual umask does not produce, show the new file takes the mode of
  // the old one.
  for (mode_t mode : {0600, 0640, 0664, 0604}) {
    TempDir dir;
    make_file(dir.path() / "f.json", kOld, mode);
    ASSERT_TRUE(write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value());
    EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
    EXPECT_EQ(stat_of(dir.path() / "f.json").st_mode & 07777, mode) << std::oct << mode;
  }
}

TEST(AtomicWrite, a_file_of_another_user_keeps_its_owner_or_stays_as_it_was) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another user";
  // The superuser (a program started with sudo) gives the user's file back to the user.
  {
    TempDir dir;
    make_file(dir.path() / "f.json", kOld, 0600);
    // As the superuser, writing over another user's file must give the new file the same owner,
    // group and mode.
    ASSERT_EQ(::chown((dir.path() / "f.json").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    ASSERT_TRUE(write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value());
    EXPECT_EQ(read_file(dir.path() / "f.json"), kNew);
    const struct stat info = stat_of(dir.path() / "f.json");
    EXPECT_EQ(info.st_uid, kUnprivilegedId);
    EXPECT_EQ(info.st_gid, kUnprivilegedId);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  // Another user's file that anyone may write, in a folder of the user: the rename would make it
  // the user's own, so it is not replaced.
  TempDir dir;
  // The folder belongs to the unprivileged user and the 0666 file to the superuser. Written by
  // that user, the renamed file would become theirs, so the write stops at Permissions; back as
  // the superuser, the owner is still uid 0.
  ASSERT_EQ(::chown(dir.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  make_file(dir.path() / "f.json", kOld, 0666);
  const std::filesystem::path folder = dir.path();
  run_without_privileges([&] {
    auto written = write_file_atomically(real_file_system(), folder, "f.json", kNew);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().step, WriteStep::Permissions);
    EXPECT_EQ(read_file(folder / "f.json"), kOld);
    EXPECT_EQ(list_dir(folder), std::set<std::string>{"f.json"});
  });
  EXPECT_EQ(stat_of(folder / "f.json").st_uid, 0u);
}

TEST(AtomicWrite, through_symbolic_links_the_final_target_is_replaced_in_its_own_folder) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link in "store" -> what it holds
    std::string target;                                      // the file, under the test folder
  };
  const std::vector<Row> rows = {
      {"absolute_link", {{"f.json", "@/dotfiles/store.json"}}, "dotfiles/store.json"},
      {"relative_link", {{"f.json", "../dotfiles/store.json"}}, "dotfiles/store.json"},
      {"chain_of_links",
       {{"f.json", "g.json"}, {"g.json", "../dotfiles/store.json"}},
       "dotfiles/store.json"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "store");
    std::filesystem::create_directory(dir.path() / "dotfiles");
    make_file(dir.path() / row.target, kOld, 0600);
    for (const auto& [link, holds] : row.links) {
      // A leading '@' stands for the test folder, so "@/dotfiles/store.json" becomes an absolute
      // link whose path is only known at run time.
      const std::string text =
          holds.starts_with('@') ? (dir.path().string() + holds.substr(1)) : holds;
      std::filesystem::create_symlink(text, dir.path() / "store" / link);
    }

    ASSERT_TRUE(
        write_file_atomically(real_file_system(), dir.path() / "store", "f.json", kNew).has_value())
        << row.name;
    // The link in "store" must remain a link and only its final target change. The target keeps
    // 0600, "dotfiles" holds no leftover temporary and "store" holds only the links.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "store" / "f.json")) << row.name;
    EXPECT_EQ(read_file(dir.path() / row.target), kNew) << row.name;
    EXPECT_EQ(stat_of(dir.path() / row.target).st_mode & 07777, 0600u) << row.name;
    EXPECT_EQ(list_dir(dir.path() / "dotfiles"), std::set<std::string>{"store.json"}) << row.name;
    EXPECT_EQ(list_dir(dir.path() / "store").size(), row.links.size()) << row.name;
  }
}

// The link points at "real.json", which does not exist; the write creates it through the link
// instead of replacing the link.
TEST(AtomicWrite, a_dangling_link_gets_its_target_made_and_stays_a_link) {
  TempDir dir;
  std::filesystem::create_symlink("real.json", dir.path() / "f.json");
  ASSERT_TRUE(write_file_atomically(real_file_system(), dir.path(), "f.json", kNew).has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "f.json"));
  EXPECT_EQ(read_file(dir.path() / "real.json"), kNew);
}

// Two links pointing at each other cannot be resolved, so the write fails at Resolve and neither
// link is touched.
TEST(AtomicWrite, a_loop_of_links_is_refused_and_left_alone) {
  TempDir dir;
  std::filesystem::create_symlink("g.json", dir.path() / "f.json");
  std::filesystem::create_symlink("f.json", dir.path() / "g.json");
  auto written = write_file_atomically(real_file_system(), dir.path(), "f.json", kNew);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().step, WriteStep::Resolve);
  EXPECT_EQ(list_dir(dir.path()), (std::set<std::string>{"f.json", "g.json"}));
}

// A temporary is "." plus the target's file name plus "." and eight lowercase hex digits, beside
// the final target of the link. So the two such files in "dotfiles" go. Upper-case hex, seven or
// nine digits, another base name and a missing leading dot are kept. ".f.json.0a1b2c3d" beside the
// link also stays, since the target's name is what counts.
TEST(AtomicWrite, stale_temporary_files_go_and_nothing_else_does) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "dotfiles");
  std::filesystem::create_symlink("dotfiles/store.json", dir.path() / "f.json");
  for (const char* name : {".store.json.0a1b2c3d", ".store.json.ffffffff"}) {
    write_file(dir.path() / "dotfiles" / name, "cut");
  }
  // Not of the temporary form: the user's and other programs' files.
  const std::set<std::string> others = {"store.json",           ".store.json.0A1B2C3D",
                                        ".store.json.0a1b2c3",  ".store.json.0a1b2c3d4",
                                        ".other.json.0a1b2c3d", "store.json.0a1b2c3d"};
  for (const std::string& name : others) write_file(dir.path() / "dotfiles" / name, "keep");
  write_file(dir.path() / ".f.json.0a1b2c3d", "not beside the target");

  remove_stale_temporaries(real_file_system(), dir.path(), "f.json");
  EXPECT_EQ(list_dir(dir.path() / "dotfiles"), others);
  EXPECT_EQ(list_dir(dir.path()),
            (std::set<std::string>{".f.json.0a1b2c3d", "dotfiles", "f.json"}));
}

// A missing file is not an error when resolving, so the first failing call is creating the
// temporary, reported as no_such_file_or_directory.
TEST(AtomicWrite, a_missing_folder_fails_at_create) {
  TempDir dir;
  auto written = write_file_atomically(real_file_system(), dir.path() / "missing", "f.json", kNew);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().step, WriteStep::Create);
  EXPECT_EQ(written.error().error, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
}  // namespace brindlemoor
