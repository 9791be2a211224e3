// Assembling and running an application: the setup hook, managed state, plugins, the end of the
// loop, and the process's exit codes.

#include "platform/framework/app.h"

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "platform/base/panic.h"
#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

// Managed state type; its type_path is the name that appears in the duplicate-state panic message.
struct Counter {
  static constexpr std::string_view type_path = "shell::Counter";
  explicit Counter(int start = 0) : value(start) {}
  int value;
};

// Never managed here, so looking it up by type yields null.
struct Other {
  static constexpr std::string_view type_path = "shell::Other";
};

// Runs body and returns the text of a base::Panic it raises, or "no panic" if it returns normally.
// Any other exception propagates.
std::string panic_message(const std::function<void()>& body) {
  try {
    body();
  } catch (const base::Panic& raised) {
    return raised.message();
  }
  return "no panic";
}

// Plugin whose init appends "<name> <settings as JSON>" to log. It fails with Refused "bad key"
// when the settings object has a "refuse" member, and otherwise starts with an empty state
// pointer.
Plugin recording_plugin(std::string name, std::vector<std::string>* log) {
  Plugin plugin;
  plugin.name = std::move(name);
  // The name is captured from plugin.name because the parameter was moved into it on the line
  // above.
  plugin.init = [log, name = plugin.name](
                    const ApplicationHandle&,
                    const nlohmann::json& settings) -> Result<std::shared_ptr<void>> {
    log->push_back(name + " " + settings.dump());
    if (settings.is_object() && settings.contains("refuse")) {
      return base::unexpected(Error{ErrorKind::Refused, "bad key"});
    }
    return std::shared_ptr<void>();
  };
  return plugin;
}

class AppAssemblyTest : public AppTest {};

TEST_F(AppAssemblyTest, setup_hook_runs_once_when_the_loop_is_ready) {
  int runs = 0;
  bool had_handle = false;
  set_setup_hook(builder, [&](ApplicationHandle& app) -> Result<void> {
    ++runs;
    had_handle = app_context(app).config.product_name == "Brindlemoor";
    return {};
  });
  auto built = build_app(std::move(builder), test_context());
  ASSERT_TRUE(built);
  // build_app alone runs no hook; runtime->start runs it exactly once.
  EXPECT_EQ(runs, 0) << "building runs no hook";
  app.emplace(std::move(built).value());
  runtime->start(*app);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(had_handle);
}

// The hook's error message is wrapped in the two-part prefix "Failed to setup app: error
// encountered during setup hook: ", which the process test for code 101 expects on stderr too.
TEST_F(AppAssemblyTest, failing_setup_hook_becomes_the_setup_panic) {
  set_setup_hook(builder, [](ApplicationHandle&) -> Result<void> {
    return base::unexpected(Error{ErrorKind::Refused, "the window could not be made"});
  });
  auto built = build_app(std::move(builder), test_context());
  ASSERT_TRUE(built);
  app.emplace(std::move(built).value());
  EXPECT_EQ(panic_message([&] { runtime->start(*app); }),
            "Failed to setup app: error encountered during setup hook: the window could not be "
            "made");
}

// The extra argument goes to Counter's constructor, so the stored value is 5.
TEST_F(AppAssemblyTest, managed_state_is_found_by_type) {
  manage_state<Counter>(builder, 5);
  start();
  Counter* counter = app_state<Counter>(handle());
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->value, 5);
  EXPECT_EQ(app_state<Other>(handle()), nullptr);
}

// A second registration of the same type panics at once, while the builder is still being filled,
// before any build.
TEST_F(AppAssemblyTest, second_state_of_one_type_is_fatal) {
  manage_state<Counter>(builder);
  EXPECT_EQ(panic_message([&] { manage_state<Counter>(builder, 2); }),
            "state for type 'shell::Counter' is already being managed");
}

// "core" and "shell" are refused at registration with a panic; only the panic is checked, not its
// text.
TEST_F(AppAssemblyTest, reserved_plugin_names_are_fatal) {
  std::vector<std::string> log;
  for (const char* name : {"core", "shell"}) {
    EXPECT_NE(panic_message([&] { register_plugin(builder, recording_plugin(name, &log)); }),
              "no panic")
        << name;
  }
}

// Plugins start in registration order. A plugin without an entry in config.plugins receives JSON
// null, logged as "opener null".
TEST_F(AppAssemblyTest, plugins_start_in_order_with_their_settings) {
  std::vector<std::string> log;
  register_plugin(builder, recording_plugin("opener", &log));
  register_plugin(builder, recording_plugin("dialog", &log));
  register_plugin(builder, recording_plugin("updater", &log));
  Context context = test_context();
  context.config.plugins["updater"] = {{"pubkey", "abc"}};
  start(std::move(context));
  EXPECT_EQ(
      log, (std::vector<std::string>{"opener null", "dialog null", R"(updater {"pubkey":"abc"})"}));
}

// Registration order is opener, updater, dialog. The updater refuses, so the log holds only opener
// and updater, and the error's message is prefixed with the plugin's name.
TEST_F(AppAssemblyTest, plugin_refusing_its_settings_fails_the_build_with_a_debug_text) {
  std::vector<std::string> log;
  register_plugin(builder, recording_plugin("opener", &log));
  register_plugin(builder, recording_plugin("updater", &log));
  register_plugin(builder, recording_plugin("dialog", &log));
  Context context = test_context();
  context.config.plugins["updater"] = {{"refuse", true}};
  auto built = build_app(std::move(builder), std::move(context));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().kind, ErrorKind::PluginInit);
  EXPECT_EQ(built.error().debug_text(), R"(PluginInit("updater: bad key"))");
  EXPECT_EQ(log.size(), 2u) << "plugins after the refusing one are not started";
}

// debug_text writes the kind's name, then the message as a quoted string with quotes and newlines
// escaped. An empty message becomes "".
TEST(ErrorText, debug_text_names_the_kind_and_quotes_the_message) {
  EXPECT_EQ((Error{ErrorKind::LabelTaken, "a \"main\"\n"}.debug_text()),
            R"(LabelTaken("a \"main\"\n"))");
  EXPECT_EQ((Error{ErrorKind::EventLoopGone, ""}.debug_text()), R"(EventLoopGone(""))");
}

// held is shared by four handlers. After the local reset they alone keep it alive. Dropping the
// app must free them all, including the two that also hold the app's own handle. Otherwise the
// handle would keep the app alive and the pointer would never expire.
TEST_F(AppAssemblyTest, dropping_the_app_releases_what_its_handlers_hold) {
  auto held = std::make_shared<int>(1);
  std::weak_ptr<int> watch = held;
  set_command_handler(builder, [held](CommandRequest&) { return false; });
  add_menu_event_handler(builder, [held](const ApplicationHandle&, const MenuEvent&) {});
  start();
  WindowRef main = make_window("main");
  WebviewBuilder rail = describe_webview("rail", WebviewUrl::app("index.html"));
  // A handler that holds the application itself must not keep it alive.
  set_navigation_handler(
      rail, [held, app = handle()](const url::Url&) { return NavigationDecision::proceed(); });
  // The child web view sits at the window's origin, 68 wide and 600 high.
  ASSERT_TRUE(add_child_webview(main, std::move(rail), {0, 0}, {68, 600}));
  watch_window_events(main, [held, app = handle()](const WindowEvent&) {});
  held.reset();
  EXPECT_FALSE(watch.expired());
  app.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(focus_window(main).error().kind, ErrorKind::WindowNotFound);
}

// run_on_event_loop runs the task at once on the loop thread and queues it from any other thread.
// After exit_app it fails with EventLoopGone and the task is dropped, not run later.
TEST_F(AppAssemblyTest, a_task_runs_on_the_loop_thread_and_not_once_the_loop_has_ended) {
  start();
  std::vector<std::string> ran;
  // On the loop thread: at once.
  ASSERT_TRUE(run_on_event_loop(handle(), [&] { ran.push_back("at once"); }));
  EXPECT_EQ(ran, std::vector<std::string>{"at once"});
  // From another thread: queued, and run by the loop in its turn.
  std::thread other([&, app = handle()] {
    EXPECT_TRUE(run_on_event_loop(app, [&] {
      ran.push_back(runtime->on_loop_thread() ? "posted, on the loop" : "posted, elsewhere");
    }));
  });
  other.join();
  // The other thread has already been joined, so its task was only queued; run_pending then runs
  // it on the loop thread.
  EXPECT_EQ(ran.size(), 1u) << "a posted task waits for the loop";
  runtime->run_pending();
  EXPECT_EQ(ran, (std::vector<std::string>{"at once", "posted, on the loop"}));
  // Once the loop has ended nothing runs.
  exit_app(handle(), 0);
  std::thread late([&, app = handle()] {
    const Result<void> queued = run_on_event_loop(app, [&] { ran.push_back("late"); });
    ASSERT_FALSE(queued);
    EXPECT_EQ(queued.error().kind, ErrorKind::EventLoopGone);
  });
  late.join();
  runtime->run_pending();
  EXPECT_EQ(ran.size(), 2u);
}

// --- The process: exit codes of run_app, as the program's main sees them -------------------------

int run_with_hook(SetupHook hook) {
  // Builds a fresh headless runtime and app that has only the given setup hook, then runs it. A
  // failed build returns 2, which none of the tests below expect.
  auto runtime = headless::new_headless_runtime();
  AppBuilder builder = new_app_builder(runtime);
  set_setup_hook(builder, std::move(hook));
  auto built = build_app(std::move(builder), test_context());
  if (!built) return 2;
  run_app(std::move(built).value());
}

int main_with_failing_hook(int, char**) {
  return run_with_hook([](ApplicationHandle&) -> Result<void> {
    return base::unexpected(Error{ErrorKind::Refused, "no main window"});
  });
}

// exit_app inside the setup hook ends the run with code 3.
int main_that_exits_with_three(int, char**) {
  return run_with_hook([](ApplicationHandle& app) -> Result<void> {
    exit_app(app, 3);
    return {};
  });
}

// The setup hook only posts the menu event, so the handler runs, and panics, once the loop is
// already running rather than during setup.
int main_with_panicking_menu_handler(int, char**) {
  auto runtime = headless::new_headless_runtime();
  AppBuilder builder = new_app_builder(runtime);
  add_menu_event_handler(builder, [](const ApplicationHandle&, const MenuEvent& event) {
    base::panic("menu handler broke on " + event.id);
  });
  set_setup_hook(builder, [runtime](ApplicationHandle&) -> Result<void> {
    runtime->post([runtime] { runtime->menu_event("neu-laden"); });
    return {};
  });
  // value() relies on the build succeeding; this builder has no plugins or settings to refuse.
  run_app(std::move(build_app(std::move(builder), test_context())).value());
}

// The only window is closed during setup, and the tests expect the process to end with 0.
int main_whose_last_window_closes(int, char**) {
  auto runtime = headless::new_headless_runtime();
  AppBuilder builder = new_app_builder(runtime);
  set_setup_hook(builder, [](ApplicationHandle& app) -> Result<void> {
    auto window = build_window(describe_window(app, "main"));
    if (!window) return base::unexpected(window.error());
    return close_window(*window);
  });
  run_app(std::move(build_app(std::move(builder), test_context())).value());
}

class AppProcessTest : public ::testing::Test {
 protected:
  // The threadsafe style runs each death test in a freshly started copy of the test binary rather
  // than a plain fork, which suits code that starts threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AppProcessTest, failing_setup_hook_ends_the_process_with_101_and_the_setup_message) {
  // run_main turns a panic into exit code 101 and prints "thread 'main' panicked at", the location
  // and the message to stderr. std::exit hands its result to the process.
  EXPECT_EXIT(std::exit(base::run_main(main_with_failing_hook, 0, nullptr)),
              ::testing::ExitedWithCode(101),
              "thread 'main' panicked at .*\nFailed to setup app: error encountered during setup "
              "hook: no main window\n");
}

TEST_F(AppProcessTest, exit_app_ends_the_process_with_its_code) {
  EXPECT_EXIT(std::exit(base::run_main(main_that_exits_with_three, 0, nullptr)),
              ::testing::ExitedWithCode(3), "");
}

TEST_F(AppProcessTest, panic_in_a_handler_ends_the_process_with_101) {
  EXPECT_EXIT(std::exit(base::run_main(main_with_panicking_menu_handler, 0, nullptr)),
              ::testing::ExitedWithCode(101), "menu handler broke on neu-laden");
}

TEST_F(AppProcessTest, closing_the_last_window_ends_the_process_with_0) {
  EXPECT_EXIT(std::exit(base::run_main(main_whose_last_window_closes, 0, nullptr)),
              ::testing::ExitedWithCode(0), "");
}

// The probe is started through the shell once per mode, "loop" and "thread", with BM_RESTARTED
// removed from its environment and an extra argument. It must exit with status 7 in both modes.
TEST(AppRestart, restart_starts_the_program_again_with_its_arguments) {
  for (const char* from : {"loop", "thread"}) {
    std::string command = std::string(BM_RESTART_PROBE) + " " + from + " extra-argument";
    int status = std::system(("env -u BM_RESTARTED " + command).c_str());
    // WIFEXITED is false when the probe was ended by a signal, and WEXITSTATUS is meaningful only
    // when it is true.
    ASSERT_TRUE(WIFEXITED(status)) << from;
    EXPECT_EQ(WEXITSTATUS(status), 7) << from;
  }
}

}  // namespace
}  // namespace fw::testing
