#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"

#include <cstdio>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace fw::gtk::testing {

int run_tests_beside_loop(AppBuilder builder, Context context, SetupHook setup,
                          std::filesystem::path folder) {
  set_setup_hook(builder,
                 [setup = std::move(setup),
                  folder = std::move(folder)](ApplicationHandle& app) -> Result<void> {
                   auto made = setup(app);
                   if (!made) return made;
                   std::thread([app, folder] {
                     int failed = RUN_ALL_TESTS();
                     std::filesystem::remove_all(folder);
                     exit_app(app, failed);
                   }).detach();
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
