/*
 * Builds the shell application on the headless runtime as the program registers it: the opener and
 * dialog facilities and AppState, then a setup hook that makes "main" and adds the instance web
 * view built by instance_webview_builder. wait_until_closed drives the event loop until a window
 * is gone.
 */
#include "shell/src/lib/pages/tests/pages_app.h"

#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/tests/headless_app.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor::test_support {

void PagesAppTest::SetUp() {
  auto builder = fw::new_app_builder(runtime);
  fw::register_plugin(builder, fw::opener_plugin());
  fw::register_plugin(builder, fw::dialog_plugin());
  fw::manage_state<AppState>(builder);
  fw::set_setup_hook(builder, [](fw::ApplicationHandle& handle) -> fw::Result<void> {
    auto window = fw::build_window(fw::describe_window(handle, "main"));
    // An error from the hook makes the start fail, which the ASSERT_TRUE(app) below reports.
    if (!window) return base::unexpected(window.error());
    auto instance = url::url_parse(kInstanceAddress).value();
    auto made = fw::add_child_webview(
        *window, instance_webview_builder(handle, instance, std::string(kInstanceLabel)), {68, 0},
        {800, 600});
    if (!made) return base::unexpected(made.error());
    return {};
  });
  app = start_headless_app(std::move(builder), *runtime);
  ASSERT_TRUE(app);
  ASSERT_TRUE(window_exists("main"));
}

bool PagesAppTest::wait_until_closed(std::string_view label, std::chrono::milliseconds timeout) {
  // True as soon as the window is gone, false when the timeout passes first.
  return runtime->run_until([&] { return !window_exists(label); }, timeout);
}

}  // namespace brindlemoor::test_support
