#pragma once

// The application context: everything the framework builds the application from besides the
// builder.

#include <memory>

#include "platform/framework/assets.h"
#include "platform/framework/context.h"

namespace brindlemoor {

// Builds the context from the embedded asset table (taken over) and the constants of
// app_config.h: configuration, assets, default window icon (absent when it cannot be made),
// package information, access data, the framework's page API scripts. Runs once, on the start-up
// thread; a broken constant panics, which the constants rule out.
[[nodiscard]] fw::Context build_app_context(std::unique_ptr<fw::Assets> assets);

}  // namespace brindlemoor
