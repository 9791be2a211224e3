// The naming rule of saved downloads, against a real temporary folder.

#include "shell/src/lib/pages/download_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using test_support::TempDir;
using test_support::write_file;

TEST(DownloadPath, first_free_name_by_the_last_dot) {
  struct Row {
    const char* name;
    std::string file;
    std::vector<std::string> taken;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"free_name_is_kept", "report.pdf", {}, "report.pdf"},
      {"taken_name_and_first_variant",
       "report.pdf",
       {"report.pdf", "report (1).pdf"},
       "report (2).pdf"},
      {"gap_in_the_variants_is_used", "a.txt", {"a.txt", "a (2).txt"}, "a (1).txt"},
      {"only_the_last_dot_splits", "archive.tar.gz", {"archive.tar.gz"}, "archive.tar (1).gz"},
      {"no_dot_no_extension", "README", {"README"}, "README (1)"},
      {"leading_dot_starts_no_extension", ".bashrc", {".bashrc"}, ".bashrc (1)"},
      {"leading_dot_then_extension", ".config.json", {".config.json"}, ".config (1).json"},
      {"trailing_dot_is_the_extension", "file.", {"file."}, "file (1)."},
      {"variant_taken_by_other_file_only", "x.bin", {"x (1).bin"}, "x.bin"},
      {"non_ascii_name", "Bericht über.pdf", {"Bericht über.pdf"}, "Bericht über (1).pdf"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    for (const std::string& taken : row.taken) write_file(dir.path() / taken, "x");
    EXPECT_EQ(unique_download_path(dir.path(), row.file), dir.path() / row.expected) << row.name;
  }
}

TEST(DownloadPath, folder_of_the_name_counts_as_taken_and_dangling_link_as_free) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "photos");
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "link.txt");
  EXPECT_EQ(unique_download_path(dir.path(), "photos"), dir.path() / "photos (1)");
  // Links are followed: a link to nothing names no existing file.
  EXPECT_EQ(unique_download_path(dir.path(), "link.txt"), dir.path() / "link.txt");
}

TEST(DownloadPath, all_thousand_names_taken_counts_on_instead_of_overwriting) {
  TempDir dir;
  write_file(dir.path() / "a.txt", "keep me");
  for (int n = 1; n <= 999; ++n) {
    write_file(dir.path() / ("a (" + std::to_string(n) + ").txt"), "x");
  }
  EXPECT_EQ(unique_download_path(dir.path(), "a.txt"), dir.path() / "a (1000).txt");
  write_file(dir.path() / "a (1000).txt", "x");
  EXPECT_EQ(unique_download_path(dir.path(), "a.txt"), dir.path() / "a (1001).txt");
}

}  // namespace
}  // namespace brindlemoor
