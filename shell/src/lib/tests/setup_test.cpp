// The setup hook: the main window, the rail web view, the order of its steps, the periodic update
// thread, and how a failure to make a menu object, the window or the rail ends it.

#include "shell/src/lib/app/setup.h"

#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include "platform/base/panic.h"
#include "platform/base/unique_fd.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/tests/shell_app.h"
#include "shell/src/lib/tests/update_check_double.h"
#include "shell/src/lib/views/layout.h"

namespace brindlemoor::test_support {
namespace {

using fw::headless::Operation;

const Instance kA = sample_instance('a');

// Store text that the store reads but the program would write otherwise: a save shows.
constexpr const char* kCompactStore =
    R"({"instances":[["i0000000a","A","https://a.example/"]],"active":"i0000000a"})";

TEST(Setup, main_window_is_brindlemoor_at_1280_by_840_and_at_least_900_by_600) {
  ShellApp shell;
  shell.start();

  auto window = shell.runtime().window("main");

  ASSERT_TRUE(window);
  EXPECT_EQ(shell.runtime().window_labels(), std::vector<std::string>{"main"});
  EXPECT_EQ(window->title, "Brindlemoor");
  EXPECT_EQ(window->requested_size, (fw::LogicalSize{1280, 840}));
  EXPECT_EQ(window->min_inner_width, 900);
  EXPECT_EQ(window->min_inner_height, 600);
  EXPECT_EQ(window->background, kRailBackground);  // the rail's colour before its page draws
}

TEST(Setup, rail_shows_the_app_page_and_starts_at_the_full_window_size) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  // The layout cannot move the rail, so it keeps the box it was made with.
  shell.runtime().fail(Operation::SetWebviewPosition);
  shell.runtime().fail(Operation::SetWebviewSize);
  shell.start();

  auto rail = shell.runtime().webview("rail");

  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->window_label, "main");
  EXPECT_EQ(rail->start_url, "app://localhost/index.html");
  EXPECT_TRUE(rail->local);
  EXPECT_TRUE(rail->native_drop_handler);
  EXPECT_TRUE(rail->transparent_background);  // its page draws its own
  EXPECT_EQ(rail->position, (fw::LogicalPosition{0, 0}));
  EXPECT_EQ(rail->size, (fw::LogicalSize{1280, 840}));
}

TEST(Setup, menu_comes_first_then_the_window_the_rail_and_the_layout_of_the_loaded_store) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();

  std::vector<std::string> log = shell.runtime().log();

  std::vector<std::string> expected_tail = {
      "create_window main",
      "create_webview rail in main",
      "create_webview inst-" + kA.id + " in main",
      "set_webview_position rail 0,0",
      "set_webview_size rail 68x840",
      "set_webview_position inst-" + kA.id + " 68,0",
      "set_webview_size inst-" + kA.id + " 1212x840",
      "show_webview inst-" + kA.id,
  };
  ASSERT_GT(log.size(), expected_tail.size());
  std::size_t menu_entries = log.size() - expected_tail.size();
  for (std::size_t i = 0; i < menu_entries; ++i) {
    EXPECT_TRUE(log[i].starts_with("prepare_menu ")) << log[i];
  }
  EXPECT_EQ(
      std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(menu_entries), log.end()),
      expected_tail);
}

TEST(Setup, starts_one_periodic_update_thread_of_its_own) {
  ShellApp shell;
  shell.start();

  ASSERT_TRUE(eventually([&] { return !update_checks_of(shell.handle()).empty(); }));
  std::vector<UpdateCheckCall> calls = update_checks_of(shell.handle());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, UpdateCheckKind::Periodic);
  EXPECT_NE(calls[0].thread, std::this_thread::get_id());
}

TEST(Setup, failure_to_make_a_menu_object_the_window_or_the_rail_ends_setup_there) {
  struct Row {
    const char* name;
    Operation failing;
    const char* error;  // the runtime's refusal that the setup message carries
    bool store_loaded;
    std::vector<std::string> windows;
  };
  const Row rows[] = {
      {"menu_object", Operation::PrepareMenu, "prepare_menu ", false, {}},
      {"main_window", Operation::CreateWindow, "create_window main failed (injected)", true, {}},
      {"rail_web_view",
       Operation::CreateWebview,
       "create_webview rail in main failed (injected)",
       true,
       {"main"}},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    write_file(shell.store_folder() / "instances.json", kCompactStore);
    shell.runtime().fail(row.failing);

    std::string message;
    try {
      shell.start();
    } catch (const base::Panic& panic) {
      message = panic.message();
    }

    EXPECT_TRUE(message.starts_with("Failed to setup app: error encountered during setup hook: " +
                                    std::string(row.error)))
        << row.name << ": " << message;
    EXPECT_EQ(shell.runtime().window_labels(), row.windows) << row.name;
    EXPECT_TRUE(shell.runtime().webview_labels().empty()) << row.name;
    EXPECT_EQ(shell.view().instances.size(), row.store_loaded ? 1u : 0u) << row.name;
    EXPECT_EQ(shell.store_file(), kCompactStore) << row.name << ": the store was saved";
    EXPECT_TRUE(update_checks_of(shell.handle()).empty()) << row.name;
  }
}

// Another program (stopped, or in another session) keeps the store folder: this start must not
// read or write the store, which that program may save over at any moment.
TEST(Setup, store_folder_kept_by_another_program_ends_the_start_before_the_store_and_the_window) {
  ShellApp shell;
  write_file(shell.store_folder() / "instances.json", kCompactStore);
  base::UniqueFd other(::open(shell.store_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);

  ::testing::internal::CaptureStderr();
  shell.start();
  std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(shell.runtime().exit_code(), kExitAlreadyRunning);
  EXPECT_EQ(said, "Brindlemoor l\u00e4uft bereits und h\u00e4lt den Ordner " +
                      shell.store_folder().string() + ".\n");
  EXPECT_TRUE(shell.runtime().window_labels().empty());
  EXPECT_TRUE(shell.view().instances.empty()) << "the store was read";
  EXPECT_EQ(shell.store_file(), kCompactStore) << "the store was saved";
  EXPECT_EQ(list_dir(shell.store_folder()), std::set<std::string>{"instances.json"});
  EXPECT_TRUE(update_checks_of(shell.handle()).empty());
}

}  // namespace
}  // namespace brindlemoor::test_support
