#include "shell/tests/program_under_test.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/panic.h"
#include "platform/framework/runtime/gtk/tests/observed_runtime.h"
#include "platform/framework/runtime/gtk/tests/one_test_per_process.h"
#include "platform/framework/runtime/gtk/tests/scratch_folder.h"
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
  RuntimeAdjustment adjust_runtime;
  std::mutex opened_mutex;
  std::vector<std::string> opened;  // what went to the system's default handler
};

Started& started() {
  static Started instance;
  return instance;
}

// The store folder and the update endpoint; the other folders are the scratch folder's.
void point_program_into(const std::filesystem::path& folder) {
  ::setenv("BRINDLEMOOR_CONFIG_DIR", (folder / "config").c_str(), 1);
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
  std::string suite = test.substr(0, test.find('.'));
  state.prepare(suite, state.config_dir);
  fw::GtkRuntimeOptions options;
  options.open_uri = [](std::string_view address) -> fw::Result<void> {
    std::lock_guard lock(started().opened_mutex);
    started().opened.emplace_back(address);
    return {};
  };
  state.adjust_runtime(suite, options);
  run_application(fw::gtk::testing::observed_gtk_runtime(start_tests, std::move(options)),
                  [] { return build_app_context(embedded::brindlemoor_assets()); });
}

}  // namespace

int run_program_tests(int argc, char** argv, StartPreparation prepare,
                      SessionBusChoice on_session_bus, RuntimeAdjustment adjust_runtime) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!fw::gtk::testing::single_selected_test()) {
    return fw::gtk::testing::run_each_selected_test_in_own_process();
  }
  Started& state = started();
  state.prepare = std::move(prepare);
  state.adjust_runtime = std::move(adjust_runtime);
  state.folder = fw::gtk::testing::enter_scratch_folder();
  state.config_dir = state.folder / "config";
  point_program_into(state.folder);
  std::string test = *fw::gtk::testing::single_selected_test();
  if (on_session_bus(test.substr(0, test.find('.')))) {
    auto bus = fw::gtk::testing::start_private_session_bus(state.folder);
    if (!bus) {
      std::fprintf(stderr, "no private session bus: %s\n", bus.error().c_str());
      return 1;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.value().c_str(), 1);
  }  // else the scratch folder's address, where nobody listens
  // As the program's own main: a panic on the loop thread is reported and ends with 101.
  return base::run_main(&run_one_test, argc, argv);
}

const fw::ApplicationHandle& program() { return *started().app; }

std::vector<std::string> opened_in_browser() {
  std::lock_guard lock(started().opened_mutex);
  return started().opened;
}

const std::filesystem::path& config_dir() { return started().config_dir; }

std::filesystem::path keep_folder() {
  std::filesystem::path folder = std::filesystem::path(BM_BINARY_DIR) / "window-test-pictures";
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace brindlemoor::testing
