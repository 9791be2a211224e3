#pragma once

// A test application on the headless runtime that carries only the program's identity (name,
// version, identifier): enough for the store folder, the opener and the handlers under test.

#include <optional>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"

namespace brindlemoor::test_support {

fw::Context identity_context();

// Builds the application from the builder and identity_context() and starts it: the calling
// thread becomes its loop and the setup hook runs. Nothing (and a test failure) when it fails.
std::optional<fw::App> start_headless_app(fw::AppBuilder builder,
                                          fw::headless::HeadlessRuntime& runtime);

}  // namespace brindlemoor::test_support
