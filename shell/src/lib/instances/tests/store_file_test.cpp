#include "shell/src/lib/instances/store_file.h"

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using namespace test_support;

const std::set<std::string> kBothFiles = {"address.txt", "instances.json"};

Store load(const TempDir& dir) { return load_store_in(dir.path(), real_file_system()); }
Store load(const std::filesystem::path& dir) { return load_store_in(dir, real_file_system()); }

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
  // One look for stale temporary files, then the store file alone.
  EXPECT_EQ(files.calls,
            (std::vector<FsCall>{FsCall::EntryInfo, FsCall::ListNames, FsCall::ReadFile}));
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
      {"store_file_with_byte_order_mark_after_white_space", " \xEF\xBB\xBF{\"instances\":[]}",
       "example.org", "example.org", "https://example.org/"},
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
    // Saved at once, and "address.txt" stays as it was; a refused store file is kept.
    EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(store)) << c.name;
    EXPECT_EQ(read_file(dir.path() / "address.txt"), c.address_file) << c.name;
    std::set<std::string> expected = kBothFiles;
    if (c.store_file) {
      expected.insert("instances.json.refused");
      EXPECT_EQ(read_file(dir.path() / "instances.json.refused"), c.store_file) << c.name;
    }
    EXPECT_EQ(list_dir(dir.path()), expected) << c.name;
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
  run_without_privileges([] {
    TempDir dir;
    const Store old_store{{{"a", "A", "https://a.example/"}}, "a"};
    ASSERT_TRUE(save_store_with(real_file_system(), dir.path(), old_store).has_value());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
    EXPECT_FALSE(save_store_with(real_file_system(), dir.path(), Store{}).has_value());
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(load(dir), old_store);
  });
}

struct stat stat_of(const std::filesystem::path& path) {
  struct stat info {};
  (void)::lstat(path.c_str(), &info);
  return info;
}

TEST(StoreFile, store_file_the_user_may_not_write_is_left_with_its_content_mode_and_owner) {
  struct Row {
    const char* name;
    mode_t mode;
    bool of_another_user;  // made by the superuser for the test's user to find
  };
  const std::vector<Row> rows = {
      {"read_only", 0444, false},
      {"neither_readable_nor_writable", 0000, false},
      {"unreadable_of_another_user", 0600, true},
  };
  const bool superuser = ::geteuid() == 0;
  const std::string stored = write_store_text({{{"a", "A", "https://a.example/"}}, "a"});
  for (const Row& row : rows) {
    if (row.of_another_user && !superuser) continue;  // only the superuser can make one
    TempDir dir;
    const std::filesystem::path file = dir.path() / "instances.json";
    write_file(file, stored);
    ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
    if (superuser) {
      // The folder is the test user's; the file too, unless it is to be another user's.
      ASSERT_EQ(::chown(dir.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
      if (!row.of_another_user) {
        ASSERT_EQ(::chown(file.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
      }
    }
    const struct stat before = stat_of(file);
    run_without_privileges([&] {
      EXPECT_FALSE(save_store_with(real_file_system(), dir.path(), Store{}).has_value())
          << row.name;
      save_store(dir.path(), Store{});
    });
    const struct stat after = stat_of(file);
    EXPECT_EQ(after.st_ino, before.st_ino) << row.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << row.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << row.name;
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);  // to read it as the user it belongs to
    EXPECT_EQ(read_file(file), stored) << row.name;
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"}) << row.name;
  }
}

TEST(StoreFile, store_kept_elsewhere_through_a_link_is_saved_there_and_the_link_stays) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "dotfiles");
  std::filesystem::create_directories(dir.path() / "config");
  const Store old_store{{{"a", "A", "https://a.example/"}}, "a"};
  write_file(dir.path() / "dotfiles" / "instances.json", write_store_text(old_store));
  std::filesystem::create_symlink("../dotfiles/instances.json",
                                  dir.path() / "config" / "instances.json");
  write_file(dir.path() / "dotfiles" / ".instances.json.00c0ffee", "cut short");

  Store store = load(dir.path() / "config");
  EXPECT_EQ(store, old_store);
  store.instances.push_back({"b", "B", "https://b.example/"});
  ASSERT_TRUE(save_store_with(real_file_system(), dir.path() / "config", store).has_value());

  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "config" / "instances.json"));
  EXPECT_EQ(read_file(dir.path() / "dotfiles" / "instances.json"), write_store_text(store));
  // The stale temporary file beside the target went at the load.
  EXPECT_EQ(list_dir(dir.path() / "dotfiles"), std::set<std::string>{"instances.json"});
  EXPECT_EQ(list_dir(dir.path() / "config"), std::set<std::string>{"instances.json"});
}

TEST(StoreFile, loading_removes_temporary_files_of_saves_cut_short) {
  TempDir dir;
  const Store stored{{{"a", "A", "https://a.example/"}}, "a"};
  write_file(dir.path() / "instances.json", write_store_text(stored));
  write_file(dir.path() / ".instances.json.1234abcd", "{\n  \"instances\": [");
  write_file(dir.path() / ".instances.json.ffff0000", "");
  EXPECT_EQ(load(dir), stored);
  EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"});
}

// What one start does with the folder: load, then the save of the first synchronisation.
Store start(const std::filesystem::path& dir) {
  Store store = load_store_in(dir, real_file_system());
  save_store(dir, store);
  return store;
}

TEST(StoreFile, refused_store_file_is_kept_before_it_is_first_replaced) {
  const std::string typo =
      R"({"instances":[{"id":"a","name":"A","address":"https://a.example/"},]})";
  const std::string latin1 = "{\"instances\":[[\"a\",\"K\xF6ln\",\"https://k.example/\"]]}";
  struct Row {
    const char* name;
    std::string refused;
    std::optional<std::string> address_file;
  };
  const std::vector<Row> rows = {
      {"typo_without_address_txt", typo, std::nullopt},
      {"typo_beside_address_txt", typo, "example.org"},
      {"not_utf8", latin1, std::nullopt},
  };
  for (const Row& row : rows) {
    TempDir dir;
    write_file(dir.path() / "instances.json", row.refused);
    ASSERT_EQ(::chmod((dir.path() / "instances.json").c_str(), 0600), 0);
    if (row.address_file) write_file(dir.path() / "address.txt", *row.address_file);

    const Store store = start(dir.path());
    EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(store)) << row.name;
    EXPECT_EQ(read_file(dir.path() / "instances.json.refused"), row.refused) << row.name;
    EXPECT_EQ(stat_of(dir.path() / "instances.json.refused").st_mode & 07777, 0600u) << row.name;
    // Later starts find a usable file and keep nothing more.
    (void)start(dir.path());
    std::set<std::string> expected = {"instances.json", "instances.json.refused"};
    if (row.address_file) expected.insert("address.txt");
    EXPECT_EQ(list_dir(dir.path()), expected) << row.name;
  }
}

TEST(StoreFile, kept_copies_are_never_written_over_nor_kept_twice) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "instances.json";
  // An earlier kept copy, and something else under the second name: a dangling link.
  write_file(dir.path() / "instances.json.refused", "first typo");
  std::filesystem::create_symlink("nowhere", dir.path() / "instances.json.refused-2");

  write_file(file, "second typo");
  (void)start(dir.path());
  EXPECT_EQ(read_file(dir.path() / "instances.json.refused"), "first typo");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "instances.json.refused-2"));
  EXPECT_EQ(read_file(dir.path() / "instances.json.refused-3"), "second typo");

  // The same bytes again (a file put back by hand) are kept already.
  write_file(file, "first typo");
  (void)start(dir.path());
  EXPECT_EQ(list_dir(dir.path()),
            (std::set<std::string>{"instances.json", "instances.json.refused",
                                   "instances.json.refused-2", "instances.json.refused-3"}));
  EXPECT_EQ(read_file(file), write_store_text(Store{}));
}

TEST(StoreFile, refused_store_file_that_cannot_be_kept_is_not_replaced) {
  for (FsCall failing : {FsCall::CreateNew, FsCall::WriteAll, FsCall::SetMode}) {
    TempDir dir;
    write_file(dir.path() / "instances.json", "typo");
    FaultyFileSystem files;
    files.failing = {failing};
    auto saved = save_store_with(files, dir.path(), Store{});
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().step, WriteStep::Keep);
    EXPECT_EQ(read_file(dir.path() / "instances.json"), "typo");
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"});
  }
}

// Runs `body` on a thread of its own. When it has not returned in time (it waits on a named pipe),
// a writer comes and goes on each pipe, which lets a waiting reader go on with an empty file, so
// that the test fails instead of hanging.
bool returns_without_waiting(const std::function<void()>& body,
                             const std::vector<std::filesystem::path>& pipes) {
  std::future<void> done = std::async(std::launch::async, body);
  if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    for (const auto& pipe : pipes) ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
  }
  return false;
}

// A listening socket's entry in the file system, as a program of the user's session might leave.
void make_socket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(StoreFile, special_files_under_either_name_are_refused_without_waiting_and_stay) {
  enum class Special { NamedPipe, LinkToDevZero, Socket, Folder };
  struct Row {
    const char* name;
    const char* special_name;  // "instances.json" or "address.txt"
    Special special;
  };
  const std::vector<Row> rows = {
      {"named_pipe_as_store", "instances.json", Special::NamedPipe},
      {"link_to_dev_zero_as_store", "instances.json", Special::LinkToDevZero},
      {"socket_as_store", "instances.json", Special::Socket},
      {"folder_as_store", "instances.json", Special::Folder},
      {"named_pipe_as_legacy_file", "address.txt", Special::NamedPipe},
      {"link_to_dev_zero_as_legacy_file", "address.txt", Special::LinkToDevZero},
  };
  for (const Row& row : rows) {
    TempDir dir;
    const std::filesystem::path special = dir.path() / row.special_name;
    switch (row.special) {
      case Special::NamedPipe:
        ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
        break;
      case Special::LinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", special);
        break;
      case Special::Socket:
        make_socket(special);
        break;
      case Special::Folder:
        std::filesystem::create_directory(special);
        break;
    }
    const bool special_store = std::string_view(row.special_name) == "instances.json";
    if (special_store) write_file(dir.path() / "address.txt", "example.org");
    const auto type_before = std::filesystem::symlink_status(special).type();

    // One start: the load (with its take-over), then the first save; and a later save.
    Store store;
    std::vector<std::filesystem::path> pipes;
    if (row.special == Special::NamedPipe) pipes.push_back(special);
    ASSERT_TRUE(returns_without_waiting(
        [&] {
          store = load_store_in(dir.path(), real_file_system());
          save_store(dir.path(), store);
          store.instances.push_back({"b", "B", "https://b.example/"});
          save_store(dir.path(), store);
        },
        pipes))
        << row.name;

    EXPECT_EQ(std::filesystem::symlink_status(special).type(), type_before) << row.name;
    if (row.special == Special::LinkToDevZero) {
      EXPECT_EQ(std::filesystem::read_symlink(special), "/dev/zero") << row.name;
    }
    if (special_store) {
      // Refused like an unreadable file: the take-over, but no save in its place.
      ASSERT_EQ(store.instances.size(), 2u) << row.name;
      EXPECT_EQ(store.instances[0].address, "https://example.org/") << row.name;
      EXPECT_EQ(list_dir(dir.path()), kBothFiles) << row.name;
      auto saved = save_store_with(real_file_system(), dir.path(), store);
      ASSERT_FALSE(saved.has_value()) << row.name;
      EXPECT_EQ(saved.error().step, WriteStep::Check) << row.name;
    } else {
      // Refused like an unreadable file: no instance; the store is saved as usual.
      EXPECT_EQ(store.instances.size(), 1u) << row.name;
      EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(store)) << row.name;
    }
  }
}

TEST(StoreFile, store_file_beyond_the_read_limit_is_refused_unread_and_stays) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "instances.json";
  write_file(file, "{\"instances\": []");
  // Sparse: the size costs no disk.
  std::filesystem::resize_file(file, kMaxReadBytes + 1);
  write_file(dir.path() / "address.txt", "example.org");
  Store store = load(dir);
  ASSERT_EQ(store.instances.size(), 1u);
  EXPECT_EQ(store.instances[0].address, "https://example.org/");
  // Bytes that cannot be read cannot be kept, so the file is not replaced.
  auto saved = save_store_with(real_file_system(), dir.path(), store);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().step, WriteStep::Keep);
  EXPECT_EQ(saved.error().error, std::make_error_code(std::errc::file_too_large));
  EXPECT_EQ(std::filesystem::file_size(file), kMaxReadBytes + 1);
  EXPECT_EQ(list_dir(dir.path()), kBothFiles);
}

TEST(StoreFile, store_file_with_a_byte_order_mark_loads_and_is_saved_without_it) {
  TempDir dir;
  const Store stored{{{"a", "A", "https://a.example/"}, {"b", "B", "https://b.example/"}}, "b"};
  write_file(dir.path() / "instances.json", "\xEF\xBB\xBF" + write_store_text(stored));
  write_file(dir.path() / "address.txt", "example.org");
  EXPECT_EQ(start(dir.path()), stored);
  // Accepted, so nothing of it is kept as refused, and the next save writes the usual layout.
  EXPECT_EQ(read_file(dir.path() / "instances.json"), write_store_text(stored));
  EXPECT_EQ(list_dir(dir.path()), kBothFiles);
}

// The superuser may write any file; the store rule holds for whoever runs the program (in CI, the
// superuser).
TEST(StoreFile, store_file_without_any_write_bit_stays_for_the_superuser_too) {
  const std::string stored = write_store_text({{{"a", "A", "https://a.example/"}}, "a"});
  for (mode_t mode : {0444, 0400, 0555, 0000}) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / "instances.json";
    write_file(file, stored);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    const struct stat before = stat_of(file);
    save_store(dir.path(), Store{});
    auto saved = save_store_with(real_file_system(), dir.path(), Store{});
    ASSERT_FALSE(saved.has_value()) << std::oct << mode;
    EXPECT_EQ(saved.error().step, WriteStep::Check) << std::oct << mode;
    const struct stat after = stat_of(file);
    EXPECT_EQ(after.st_ino, before.st_ino) << std::oct << mode;
    EXPECT_EQ(after.st_mode, before.st_mode) << std::oct << mode;
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(read_file(file), stored) << std::oct << mode;
    EXPECT_EQ(list_dir(dir.path()), std::set<std::string>{"instances.json"}) << std::oct << mode;
  }
}

}  // namespace
}  // namespace brindlemoor
