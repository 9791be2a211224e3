/*
 * Runs a GoogleTest program's tests on a thread beside the application's main loop.
 * run_tests_beside_loop first enters a scratch folder, then wraps the setup hook so that the tests
 * start only once `setup` has succeeded, and builds and runs the application on the calling
 * thread. start_tests_beside_loop ends the application with the tests' result.
 */
#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"

#include <cstdio>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "platform/framework/runtime/gtk/tests/scratch_folder.h"

namespace fw::gtk::testing {

void start_tests_beside_loop(const ApplicationHandle& app) {
  std::thread([app] {
    int result = 1;
    std::thread tests([&result] { result = RUN_ALL_TESTS() == 0 ? 0 : 1; });
    tests.join();
    exit_app(app, result);
  }).detach();
}

int run_tests_beside_loop(AppBuilder builder, Context context, SetupHook setup,
                          std::filesystem::path folder) {
  enter_scratch_folder(folder);
  set_setup_hook(builder, [setup = std::move(setup)](ApplicationHandle& app) -> Result<void> {
    auto made = setup(app);
    if (!made) return made;
    start_tests_beside_loop(app);
    return {};
  });
  auto app = build_app(std::move(builder), std::move(context));
  if (!app) {
    std::fprintf(stderr, "cannot build the application: %s\n", app.error().debug_text().c_str());
    return 1;
  }
  run_app(std::move(app).value());
}

}  // namespace fw::gtk::testing
