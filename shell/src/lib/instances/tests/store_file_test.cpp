#include "shell/src/lib/instances/store_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using namespace test_support;

const std::set<std::string> kBothFiles = {"address.txt", "instances.json"};

Store load(const TempDir& dir) { return load_store_in(dir.path(), real_file_system()); }

struct RepairCase {
  const char* name;
  std::string file;
  std::string expected_active;
};

TEST(StoreFile, active_is_repaired_on_load_table) {
  const std::string two = R"([["a","A","https://a.example/"],["b","B","https://b.example/"]])";
  const std::vector<RepairCase> cases = {
      {"no_instances_clears_active", R"({"instances":[],"active":"a"})", ""},
      {"matching_id_stays", R"({"instances":)" + two + R"(,"active":"b"})", "b"},
      {"no_match_takes_first", R"({"instances":)" + two + R"(,"active":"c"})", "a"},
      {"letter_case_counts", R"({"instances":)" + two + R"(,"active":"B"})", "a"},
      {"missing_takes_first", R"({"instances":)" + two + "}", "a"},
      {"array_form_without_active_takes_first", "[" + two + "]", "a"},
      {"empty_id_matches_missing_active",
       R"({"instances":[["b","B","https://b.example/"],["","E","https://e.example/"]]})", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.path() / "instances.json", c.file);
    const Store store = load(dir);
    EXPECT_EQ(store.active, c.expected_active) << c.name;
    // Loading writes nothing, not even the repair.
    EXPECT_EQ(read_file(dir.path() / "instances.json"), c.file) << c.name;
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"}) << c.name;
  }
}

TEST(StoreFile, usable_store_file_means_address_txt_is_not_read) {
  TempDir dir;
  write_file(dir.path() / "instances.json", R"({"instances":[]})");
  write_file(dir.path() / "address.txt", "example.org");
  FaultyFileSystem files;
  EXPECT_EQ(load_store_in(dir.path(), files), Store{});
  EXPECT_EQ(files.calls, std::vector<FsCall>{FsCall::ReadFile});
}

TEST(StoreFile, no_folder_gives_the_empty_store_without_touching_a_file) {
  FaultyFileSystem files;
  EXPECT_EQ(load_store_in(std::nullopt, files), Store{});
  EXPECT_TRUE(files.calls.empty());
}

struct TakeOverCase {
  const char* name;
  std::optional<std::string> store_file;  // absent: no "instances.json"
  std::string address_file;
  std::string expected_name;  // empty with expected_address empty: nothing taken over
  std::string expected_address;
};

TEST(StoreFile, take_over_of_address_txt_table) {
  const std::vector<TakeOverCase> cases = {
      {"missing_store_file", std::nullopt, "example.org", "example.org", "https://example.org/"},
      {"address_with_line_break", std::nullopt, "  www.example.org\r\n", "example.org",
       "https://www.example.org/"},
      {"store_file_refused_active_null", R"({"instances":[],"active":null})", "example.org",
       "example.org", "https://example.org/"},
      {"store_file_cut_short", "{\n  \"instances\": [\n    {\n      \"id\": \"i1\",", "example.org",
       "example.org", "https://example.org/"},
      {"store_file_with_byte_order_mark", "\xEF\xBB\xBF{\"instances\":[]}", "example.org",
       "example.org", "https://example.org/"},
      {"store_file_not_utf8", "{\"instances\":[[\"a\",\"K\xF6ln\",\"https://k.example/\"]]}",
       "example.org", "example.org", "https://example.org/"},
      {"byte_order_mark_reaches_the_rules_before_a_host", std::nullopt,
       "\xEF\xBB\xBF"
       "example.org",
       "example.org", "https://example.org/"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.store_file) write_file(dir.path() / "instances.json", *c.store_file);
    write_file(dir.path() / "address.txt", c.address_file);

    const Store store = load(dir);
    ASSERT_EQ(store.instances.size(), 1u) << c.name;
    const Instance& taken = store.instances[0];
    EXPECT_EQ(taken.name, c.expected_name) << c.name;
    EXPECT_EQ(taken.address, c.expected_address) << c.name;
    EXPECT_EQ(store.active, taken.id) << c.name;
    // Saved at once, and "address.txt" stays as it was.
    EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(store)) << c.name;
    EXPECT_EQ(read_file(dir.path() / "address.txt"), c.address_file) << c.name;
    EXPECT_EQ(list_dir(dir.path()), kBothFiles) << c.name;
  }
}

struct NoTakeOverCase {
  const char* name;
  std::optional<std::string> store_file;
  std::optional<std::string> address_file;  // absent: no "address.txt"
};

TEST(StoreFile, failed_take_over_gives_the_empty_store_and_saves_nothing_table) {
  const std::vector<NoTakeOverCase> cases = {
      {"neither_file", std::nullopt, std::nullopt},
      {"refused_store_file_without_address_txt", "[]", std::nullopt},
      {"address_refused_by_the_rules", std::nullopt, "http://example.org"},
      {"address_empty", std::nullopt, "\n"},
      {"byte_order_mark_before_scheme_is_unreadable", std::nullopt,
       "\xEF\xBB\xBFhttps://example.org"},
      {"address_not_utf8", std::nullopt, "example.org/\xFF"},
      {"refused_store_file_and_refused_address", "null", "ftp://example.org"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.store_file) write_file(dir.path() / "instances.json", *c.store_file);
    if (c.address_file) write_file(dir.path() / "address.txt", *c.address_file);
    const std::set<std::string> before = list_dir(dir.path());

    EXPECT_EQ(load(dir), Store{}) << c.name;
    EXPECT_EQ(list_dir(dir.path()), before) << c.name;
    EXPECT_EQ(read_file(dir.path() / "instances.json"), c.store_file) << c.name;
    EXPECT_EQ(read_file(dir.path() / "address.txt"), c.address_file) << c.name;
  }
}

TEST(StoreFile, take_over_whose_save_fails_still_returns_the_instance) {
  TempDir dir;
  write_file(dir.path() / "address.txt", "example.org");
  FaultyFileSystem files;
  files.failing = {FsCall::Rename};
  const Store store = load_store_in(dir.path(), files);
  ASSERT_EQ(store.instances.size(), 1u);
  EXPECT_EQ(store.active, store.instances[0].id);
  EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"address.txt"});
}

TEST(StoreFile, saved_store_loads_back_equal) {
  TempDir dir;
  const Store store{{{"i00000001", "Tab\tand \"quotes\"", "https://a.example/"},
                     {"i00000002", "K\xC3\xB6ln \\ \xF0\x9F\x98\x80", "http://localhost:8080/"}},
                    "i00000002"};
  ASSERT_TRUE(save_store_with(real_file_system(), dir.path(), store).has_value());
  EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(store));
  EXPECT_EQ(load(dir), store);
}

TEST(StoreFile, save_creates_the_folder_with_its_missing_parents) {
  TempDir dir;
  const std::filesystem::path nested = dir.path() / "a" / "b" / "c";
  save_store(nested, Store{});
  EXPECT_EQ(read_file(nested / "instances.json"), write_store_text(Store{}));
}

TEST(StoreFile, failure_to_make_the_folder_is_ignored_when_it_exists) {
  TempDir dir;
  FaultyFileSystem files;
  files.failing = {FsCall::MakeDirs};
  EXPECT_TRUE(save_store_with(files, dir.path(), Store{}).has_value());
  EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(Store{}));
}

TEST(StoreFile, save_cut_short_keeps_the_previous_store_whole) {
  const Store old_store{{{"a", "A", "https://a.example/"}}, "a"};
  const Store new_store{{{"b", "B", "https://b.example/"}, {"c", "C", "https://c.example/"}}, "c"};
  for (FsCall failing : {FsCall::WriteAll, FsCall::Sync, FsCall::Rename}) {
    TempDir dir;
    ASSERT_TRUE(save_store_with(real_file_system(), dir.path(), old_store).has_value());
    FaultyFileSystem files;
    files.failing = {failing};
    EXPECT_FALSE(save_store_with(files, dir.path(), new_store).has_value());
    EXPECT_EQ(load(dir), old_store) << static_cast<int>(failing);
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"});
  }
}

TEST(StoreFile, folder_path_naming_a_file_loads_empty_and_saves_nothing) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "plain-file";
  write_file(file, "not a folder");
  EXPECT_EQ(load_store_in(file, real_file_system()), Store{});
  EXPECT_FALSE(save_store_with(real_file_system(), file, Store{}).has_value());
  save_store(file, Store{});  // absorbed: nothing to see, nothing stops
  EXPECT_EQ(read_file(file), "not a folder");
}

TEST(StoreFile, read_only_folder_keeps_the_previous_store) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  const Store old_store{{{"a", "A", "https://a.example/"}}, "a"};
  ASSERT_TRUE(save_store_with(real_file_system(), dir.path(), old_store).has_value());
  ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
  EXPECT_FALSE(save_store_with(real_file_system(), dir.path(), Store{}).has_value());
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(load(dir), old_store);
}

}  // namespace
}  // namespace brindlemoor
