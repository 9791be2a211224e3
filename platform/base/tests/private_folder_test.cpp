/*
 * Each test works in a fresh folder that mkdtemp makes under the system's temporary folder and
 * TearDown removes with all its contents.
 */
#include "platform/base/private_folder.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace base {
namespace {

namespace fs = std::filesystem;

class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "private-folder-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top = pattern;
  }
  void TearDown() override { fs::remove_all(top); }

  static unsigned mode_of(const fs::path& path) {
    struct stat info {};
    // 07777 keeps the permission, setuid, setgid and sticky bits; a path that stat cannot read
    // yields 0.
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  fs::path top;
};

TEST_F(PrivateFolderTest, missing_folders_are_made_private_and_existing_ones_keep_their_mode) {
  // 0755 differs from 0700, so the check below shows that an existing folder keeps its mode.
  ASSERT_EQ(::chmod(top.c_str(), 0755), 0);
  ASSERT_TRUE(make_private_folders(top / "state" / "app" / "updates"));
  EXPECT_EQ(mode_of(top), 0755u);
  EXPECT_EQ(mode_of(top / "state"), 0700u);
  EXPECT_EQ(mode_of(top / "state" / "app"), 0700u);
  EXPECT_EQ(mode_of(top / "state" / "app" / "updates"), 0700u);
  // Again: nothing to do, nothing fails.
  EXPECT_TRUE(make_private_folders(top / "state" / "app" / "updates"));
}

TEST_F(PrivateFolderTest, a_file_in_the_way_is_an_error) {
  std::ofstream(top / "file") << "x";
  // For both paths the step at file fails: mkdir reports EEXIST, stat finds no folder, and the
  // error becomes ENOTDIR.
  for (const fs::path& folder : {top / "file", top / "file" / "below"}) {
    const auto made = make_private_folders(folder);
    ASSERT_FALSE(made) << folder;
    EXPECT_EQ(made.error(), std::make_error_code(std::errc::not_a_directory)) << folder;
  }
}

}  // namespace
}  // namespace base
