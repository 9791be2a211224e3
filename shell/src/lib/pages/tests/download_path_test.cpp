// The naming rule of saved downloads, against a real temporary folder.

#include "shell/src/lib/pages/download_path.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using test_support::TempDir;
using test_support::write_file;

// One naming case: the proposed file name, the entries made in the folder first, and the name that
// unique_download_path must choose.
struct Row {
  const char* name;
  std::string file;
  std::vector<std::string> taken;  // names in the folder beforehand
  std::string expected;
  // Paths built from these are passed as held, so they count as taken though no file exists; a row
  // without them holds none.
  std::vector<std::string> held = {};  // names given to downloads that still run
};

// Each row in a folder of its own; the chosen name can be made there.
void expect_chosen_names(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    TempDir dir;
    for (const std::string& taken : row.taken) write_file(dir.path() / taken, "x");
    std::set<std::filesystem::path> held;
    // Held paths are full paths in this row's folder, so a name held under another folder (the
    // "other/" row) does not collide.
    for (const std::string& name : row.held) held.insert(dir.path() / name);
    const std::filesystem::path path = unique_download_path(dir.path(), row.file, 0, held);
    EXPECT_EQ(path, dir.path() / row.expected) << row.name;
    // 255 bytes is the file-name limit that every row checks, the long-name rows below included.
    EXPECT_LE(path.filename().string().size(), 255u) << row.name;
    // Writing to the chosen path shows it can be made, not only that it differs from the taken
    // names.
    write_file(path, "saved");
  }
}

// The extension is what follows the last dot, and the number goes before it: "archive.tar.gz"
// taken gives "archive.tar (1).gz". A leading dot alone starts no extension, and the lowest free
// number wins, even in a gap.
TEST(DownloadPath, first_free_name_by_the_last_dot) {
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
  expect_chosen_names(rows);
}

// A held name counts like an existing file, but holding only a variant leaves the plain name free.
TEST(DownloadPath, name_held_by_a_running_download_is_taken_before_its_file_exists) {
  const std::vector<Row> rows = {
      {"held_name_is_numbered", "same.txt", {}, "same (1).txt", {"same.txt"}},
      {"held_and_existing_names_both_count",
       "same.txt",
       {"same.txt"},
       "same (2).txt",
       {"same (1).txt"}},
      {"held_variant_alone_leaves_the_name_free", "same.txt", {}, "same.txt", {"same (1).txt"}},
      {"same_name_held_in_another_folder", "same.txt", {}, "same.txt", {"other/same.txt"}},
  };
  expect_chosen_names(rows);
}

// Directories and symbolic links take their names whether or not a link's target exists; the last
// check shows the dangling link is left as it was.
TEST(DownloadPath, every_entry_takes_its_name_links_included) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "photos");
  write_file(dir.path() / "real.txt", "x");
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling.txt");
  std::filesystem::create_symlink("real.txt", dir.path() / "link.txt");
  EXPECT_EQ(unique_download_path(dir.path(), "photos"), dir.path() / "photos (1)");
  // A link that points nowhere is an entry all the same; the engine would not write through it.
  EXPECT_EQ(unique_download_path(dir.path(), "dangling.txt"), dir.path() / "dangling (1).txt");
  EXPECT_EQ(unique_download_path(dir.path(), "link.txt"), dir.path() / "link (1).txt");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.txt"));
}

// Worked: 296 'b' plus ".pdf" is 300 bytes, so the stem is cut to 251 to make 255. With " (1)"
// added the stem drops to 247 (247 + 4 + 4 = 255). 300 bytes of two-byte "ä" are cut to 250, not
// 251, so no character is split.
TEST(DownloadPath, names_are_cut_to_the_file_systems_limit_in_the_stem_table) {
  const std::string umlauts = [] {
    std::string text;
    for (int i = 0; i < 150; ++i) text += "\xC3\xA4";  // 300 bytes of "ä"
    return text;
  }();
  const std::vector<Row> rows = {
      {"fits_as_it_is", std::string(251, 'a') + ".pdf", {}, std::string(251, 'a') + ".pdf"},
      {"300_bytes_keep_the_extension",
       std::string(296, 'b') + ".pdf",
       {},
       std::string(251, 'b') + ".pdf"},
      {"number_crossing_the_limit",
       std::string(251, 'c') + ".pdf",
       {std::string(251, 'c') + ".pdf"},
       std::string(247, 'c') + " (1).pdf"},
      {"cut_variant_of_a_long_name_taken",
       std::string(296, 'd') + ".pdf",
       {std::string(251, 'd') + ".pdf", std::string(247, 'd') + " (1).pdf"},
       std::string(247, 'd') + " (2).pdf"},
      {"never_inside_a_utf8_sequence", umlauts + ".txt", {}, umlauts.substr(0, 250) + ".txt"},
      {"cut_between_two_characters_keeps_every_byte_that_fits",
       "x" + umlauts + ".txt",
       {},
       "x" + umlauts.substr(0, 250) + ".txt"},
      {"extension_too_long_to_keep",
       "a." + std::string(300, 'e'),
       {},
       "a." + std::string(253, 'e')},
      {"no_extension",
       std::string(300, 'f'),
       {std::string(255, 'f')},
       std::string(251, 'f') + " (1)"},
      {"leading_dot_is_no_extension", "." + std::string(299, 'g'), {}, "." + std::string(254, 'g')},
  };
  expect_chosen_names(rows);
}

// With a.txt and a (1) to a (999).txt all taken, the search goes on to a (1000) and then a (1001)
// rather than returning an existing file, so "keep me" is not overwritten.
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
