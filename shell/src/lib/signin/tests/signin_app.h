#pragma once

// A headless application for the sign-in tests: the opener plugin, the window "main" and the
// instance web view "inst-a" on https://h/, started on the test's thread (the loop thread).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "platform/url/url.h"

namespace brindlemoor::test_support {

inline constexpr std::string_view kViewLabel = "inst-a";

url::Url parse_url(std::string_view text);

class SigninApp : public ::testing::Test {
 protected:
  // Builds and starts the application with a window `main_label` that holds "inst-a".
  void start(std::string main_label = "main");
  fw::ApplicationHandle handle() const { return app->handle(); }

  // The entries of the runtime's log that begin with "navigate_webview " or "focus_window ", in
  // order: what a sign-in asked of the views.
  std::vector<std::string> view_operations() const;
  // Runs posted tasks until `count` view operations were logged (or 5 s passed).
  std::vector<std::string> wait_for_view_operations(std::size_t count);

  std::shared_ptr<fw::headless::HeadlessRuntime> runtime = fw::headless::new_headless_runtime();
  fw::AppBuilder builder = fw::new_app_builder(runtime);
  std::optional<fw::App> app;
};

}  // namespace brindlemoor::test_support
