/*
 * Builds test applications that carry only the program's identity and starts them on a headless
 * runtime; a build that fails is recorded as a test failure and yields an empty optional.
 */
#include "shell/src/lib/instances/tests/headless_app.h"

#include <gtest/gtest.h>

namespace brindlemoor::test_support {

// store_app_test expects the identifier as the folder name under the configuration home.
fw::Context identity_context() {
  fw::Context context;
  context.config.product_name = "Brindlemoor";
  context.config.version = "0.4.4";
  context.config.identifier = "de.brindlemoor.desktop";
  return context;
}

std::optional<fw::App> start_headless_app(fw::AppBuilder builder,
                                          fw::headless::HeadlessRuntime& runtime) {
  auto built = fw::build_app(std::move(builder), identity_context());
  if (!built) {
    ADD_FAILURE() << built.error().debug_text();
    return std::nullopt;
  }
  std::optional<fw::App> app(std::move(built).value());
  runtime.start(*app);
  return app;
}

}  // namespace brindlemoor::test_support
