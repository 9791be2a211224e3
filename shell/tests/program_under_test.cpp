#include "shell/tests/program_under_test.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/panic.h"
#include "platform/framework/runtime/gtk/tests/observed_runtime.h"
#include "platform/framework/runtime/gtk/tests/one_test_per_process.h"
#include "platform/framework/runtime/gtk/tests/session_bus.h"
#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"

#include "embedded/brindlemoor_assets.h"

namespace brindlemoor::testing {
namespace {

struct Started {
  std::optional<fw::ApplicationHandle> app;
  std::filesystem::path folder;
  std::filesystem::path config_dir;
  StartPreparation prepare;
};

Started& started() {
  static Started instance;
  return instance;
}

void set_variable(const char* name, const std::filesystem::path& value) {
  ::setenv(name, value.c_str(), 1);
}

// Every folder the program or the engine could write to lies inside `folder`.
void point_folders_into(const std::filesystem::path& folder) {
  for (const char* part : {"home", "config-home", "data-home", "cache-home", "state-home"}) {
    std::filesystem::create_directories(folder / part);
  }
  std::filesystem::create_directories(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  set_variable("HOME", folder / "home");
  set_variable("XDG_CONFIG_HOME", folder / "config-home");
  set_variable("XDG_DATA_HOME", folder / "data-home");
  set_variable("XDG_CACHE_HOME", folder / "cache-home");
  set_variable("XDG_STATE_HOME", folder / "state-home");
  set_variable("XDG_RUNTIME_DIR", folder / "runtime");
  set_variable("BRINDLEMOOR_CONFIG_DIR", folder / "config");
  ::setenv("BRINDLEMOOR_UPDATE_URL", "", 1);
}

// On the loop thread, once setup has run: the tests go on a thread of their own and end the
// program with their result.
void start_tests(const fw::ApplicationHandle& app) {
  started().app = app;
  std::thread([app] {
    int failed = RUN_ALL_TESTS();
    fw::exit_app(app, failed == 0 ? 0 : 1);
  }).detach();
}

int run_one_test(int, char**) {
  Started& state = started();
  std::string test = *fw::gtk::testing::single_selected_test();
  state.prepare(test.substr(0, test.find('.')), state.config_dir);
  run_application(fw::gtk::testing::observed_gtk_runtime(start_tests),
                  [] { return build_app_context(embedded::brindlemoor_assets()); });
}

// Waits for the program's process and then for the engine's helper processes, which this process
// inherits as their subreaper when the program ends (they write into the data folder until they
// are gone). `on_program_end` runs once the program has ended. Returns the program's exit code.
int wait_for_program_and_helpers(pid_t program, const std::function<void()>& on_program_end) {
  using namespace std::chrono_literals;
  int code = 1;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  while (true) {
    int status = 0;
    pid_t ended = ::waitpid(-1, &status, deadline ? WNOHANG : 0);
    if (ended < 0) break;  // no process left
    if (ended == 0) {
      if (std::chrono::steady_clock::now() > *deadline) break;
      std::this_thread::sleep_for(50ms);
      continue;
    }
    if (ended != program) continue;
    if (WIFEXITED(status)) {
      code = WEXITSTATUS(status);
    } else {
      std::fprintf(stderr, "the program ended by signal %d\n", WTERMSIG(status));
    }
    on_program_end();
    deadline = std::chrono::steady_clock::now() + 10s;
  }
  return code;
}

}  // namespace

int run_program_tests(int argc, char** argv, StartPreparation prepare,
                      SessionBusChoice on_session_bus) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!fw::gtk::testing::single_selected_test()) {
    return fw::gtk::testing::run_each_selected_test_in_own_process();
  }
  Started& state = started();
  state.prepare = std::move(prepare);
  state.folder =
      std::filesystem::temp_directory_path() / ("brindlemoor-window-" + std::to_string(::getpid()));
  std::filesystem::remove_all(state.folder);
  state.config_dir = state.folder / "config";
  point_folders_into(state.folder);
  std::string test = *fw::gtk::testing::single_selected_test();
  std::optional<fw::gtk::testing::PrivateSessionBus> bus;
  if (on_session_bus(test.substr(0, test.find('.')))) {
    auto started_bus = fw::gtk::testing::PrivateSessionBus::start(state.folder);
    if (!started_bus) {
      std::fprintf(stderr, "no private session bus: %s\n", started_bus.error().c_str());
      std::filesystem::remove_all(state.folder);
      return 1;
    }
    bus.emplace(std::move(started_bus).value());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
  } else {
    ::setenv("DBUS_SESSION_BUS_ADDRESS",
             fw::gtk::testing::no_session_bus_address(state.folder).c_str(), 1);
  }

  // The program runs in a child process; this one removes the folder once nothing writes to it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t program = ::fork();
  if (program < 0) return 1;
  if (program == 0) {
    // As the program's own main: a panic on the loop thread is reported and ends with 101.
    std::exit(base::run_main(&run_one_test, argc, argv));
  }
  int code = wait_for_program_and_helpers(program, [&] {
    if (bus) bus->stop();
  });
  std::error_code ignored;
  std::filesystem::remove_all(state.folder, ignored);
  return code;
}

const fw::ApplicationHandle& program() { return *started().app; }

const std::filesystem::path& config_dir() { return started().config_dir; }

std::filesystem::path test_folder() { return started().folder; }

std::filesystem::path keep_folder() {
  std::filesystem::path folder = std::filesystem::path(BM_BINARY_DIR) / "window-test-pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace brindlemoor::testing
