#pragma once

// A shell application on the headless runtime for tests of what instance pages and viewer windows
// do: the opener and dialog facilities and AppState as the program registers them, the window
// "main", and the instance web view "inst-a" for https://h.example/ built as view synchronisation
// builds it. The test's thread is the event loop.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"

namespace brindlemoor::test_support {

inline constexpr std::string_view kInstanceAddress = "https://h.example/";
inline constexpr std::string_view kInstanceLabel = "inst-a";

class PagesAppTest : public ::testing::Test {
 protected:
  void SetUp() override;

  fw::ApplicationHandle handle() const { return app->handle(); }
  fw::headless::HeadlessRuntime& engine() const { return *runtime; }
  bool window_exists(std::string_view label) const { return runtime->window(label).has_value(); }
  // Runs posted tasks until the window is gone; false when it is still there after `timeout`.
  bool wait_until_closed(std::string_view label,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::shared_ptr<fw::headless::HeadlessRuntime> runtime = fw::headless::new_headless_runtime();
  std::optional<fw::App> app;
};

}  // namespace brindlemoor::test_support
