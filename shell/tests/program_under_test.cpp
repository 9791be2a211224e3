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
#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"
#include "shell/tests/helper_processes.h"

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

}  // namespace

int run_program_tests(int argc, char** argv, StartPreparation prepare) {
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

  // The program runs in a child process; this one removes the folder once nothing writes to it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t program = ::fork();
  if (program < 0) return 1;
  if (program == 0) {
    // As the program's own main: a panic on the loop thread is reported and ends with 101.
    std::exit(base::run_main(&run_one_test, argc, argv));
  }
  int code = wait_for_program_and_helpers(program);
  std::error_code ignored;
  std::filesystem::remove_all(state.folder, ignored);
  return code;
}

const fw::ApplicationHandle& program() { return *started().app; }

const std::filesystem::path& config_dir() { return started().config_dir; }

std::filesystem::path keep_folder() {
  std::filesystem::path folder = std::filesystem::path(BM_BINARY_DIR) / "window-test-pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace brindlemoor::testing
