// The engine's folders are made private: new ones and their missing parents 0700 whatever the
// umask, an earlier version's open folder tightened, what the folder holds left as it is.

#include "platform/framework/runtime/gtk/engine_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fw::gtk {
namespace {

// A fresh folder below the system's temporary folder, removed at the end.
class Scratch {
 public:
  // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700. If it fails, path_
  // stays empty.
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "folders-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // Takes the error_code overload, so a failed removal is reported into `ignored` instead of
  // throwing from a destructor.
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Keeps the low 12 bits (permissions plus setuid, setgid and sticky), so a mode compares directly
// with an octal literal. Returns 0 when stat fails.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// Sets the umask for its lifetime.
class ScopedUmask {
 public:
  // umask returns the previous mask, which the destructor puts back, so a row's mask does not
  // outlast its block.
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

TEST(EngineFolders, new_folder_and_its_missing_parents_are_0700_whatever_the_umask) {
  struct Row {
    const char* name;
    mode_t umask;
  };
  // For each of these masks, 0700 & ~umask is 0700, since none clears an owner bit (for example
  // 0700 & ~077 = 0700). So the parents are expected at 0700 in every row too.
  const std::vector<Row> rows = {{"usual", 022}, {"none", 0}, {"strict", 077}};
  for (const Row& row : rows) {
    Scratch scratch;
    // mkdtemp made this folder 0700. Setting it to 0755 lets the last check show that a parent
    // which was already there keeps its own mode.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(0755));
    const std::filesystem::path folder = scratch.path() / "local" / "share" / "app.id";
    {
      // The inner block restores the old umask before the checks and before the next row.
      ScopedUmask mask(row.umask);
      ASSERT_TRUE(make_private_folder(folder)) << row.name;
    }
    EXPECT_EQ(mode_of(folder), 0700u) << row.name;
    EXPECT_EQ(mode_of(scratch.path() / "local" / "share"), 0700 & ~row.umask) << row.name;
    EXPECT_EQ(mode_of(scratch.path() / "local"), 0700 & ~row.umask) << row.name;
    EXPECT_EQ(mode_of(scratch.path()), 0755u) << row.name << ": a parent that was there";
  }
}

TEST(EngineFolders, open_folder_of_an_earlier_version_is_tightened_and_keeps_what_it_holds) {
  Scratch scratch;
  const std::filesystem::path folder = scratch.path() / "app.id";
  std::filesystem::create_directories(folder / "storage");
  // A subfolder and a file with recorded modes show that tightening touches only the folder
  // itself, not what it holds.
  std::ofstream(folder / "storage" / "data.sqlite") << "kept";
  const mode_t storage_mode = mode_of(folder / "storage");
  const mode_t file_mode = mode_of(folder / "storage" / "data.sqlite");
  // Each mode is applied over the previous round's result. 0500 lacks owner write, and the call
  // must still succeed and bring the folder to 0700.
  for (mode_t earlier : {0755, 0777, 0500}) {
    std::filesystem::permissions(folder, std::filesystem::perms(earlier));
    ASSERT_TRUE(make_private_folder(folder)) << std::oct << earlier;
    EXPECT_EQ(mode_of(folder), 0700u) << std::oct << earlier;
  }
  std::ifstream kept(folder / "storage" / "data.sqlite");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(mode_of(folder / "storage"), storage_mode);
  EXPECT_EQ(mode_of(folder / "storage" / "data.sqlite"), file_mode);
}

TEST(EngineFolders, folder_that_cannot_be_made_or_is_no_folder_is_refused_by_name) {
  Scratch scratch;
  // One regular file serves both rows: first as the folder itself, then as a parent that a folder
  // would have to be made below.
  std::ofstream(scratch.path() / "plain") << "x";
  const mode_t plain_mode = mode_of(scratch.path() / "plain");
  struct Row {
    const char* name;
    std::filesystem::path folder;
  };
  const std::vector<Row> rows = {
      {"a file where the folder goes", scratch.path() / "plain"},
      {"a file where a parent goes", scratch.path() / "plain" / "app.id"},
  };
  for (const Row& row : rows) {
    Result<void> made = make_private_folder(row.folder);
    ASSERT_FALSE(made) << row.name;
    EXPECT_EQ(made.error().kind, ErrorKind::Refused) << row.name;
    // The error message must contain the requested folder's full path.
    EXPECT_NE(made.error().message.find(row.folder.string()), std::string::npos)
        << row.name << ": " << made.error().message;
  }
  // The refusals must leave the blocking file's mode and content as they were.
  EXPECT_EQ(mode_of(scratch.path() / "plain"), plain_mode);
  std::ifstream plain(scratch.path() / "plain");
  std::string text;
  plain >> text;
  EXPECT_EQ(text, "x");
}

}  // namespace
}  // namespace fw::gtk
