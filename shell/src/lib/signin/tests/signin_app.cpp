#include "shell/src/lib/signin/tests/signin_app.h"

#include "platform/framework/opener.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/instances/tests/headless_app.h"

namespace brindlemoor::test_support {

url::Url parse_url(std::string_view text) {
  auto parsed = url::url_parse(text);
  if (!parsed) ADD_FAILURE() << "test address does not parse: " << text;
  return std::move(parsed).value();
}

void SigninApp::start(std::string main_label) {
  fw::register_plugin(builder, fw::opener_plugin());
  app = start_headless_app(std::move(builder), *runtime);
  ASSERT_TRUE(app);

  auto window = fw::build_window(fw::describe_window(handle(), std::move(main_label)));
  ASSERT_TRUE(window) << window.error().debug_text();
  auto webview =
      fw::add_child_webview(*window,
                            fw::describe_webview(std::string(kViewLabel),
                                                 fw::WebviewUrl::external(parse_url("https://h/"))),
                            fw::LogicalPosition{68, 0}, fw::LogicalSize{1212, 840});
  ASSERT_TRUE(webview) << webview.error().debug_text();
  // The log is cleared after setup, so that its own window and view entries never count as
  // operations a test triggered.
  runtime->clear_log();
}

std::vector<std::string> SigninApp::view_operations() const {
  std::vector<std::string> found;
  for (const std::string& entry : runtime->log()) {
    if (entry.starts_with("navigate_webview ") || entry.starts_with("focus_window ")) {
      found.push_back(entry);
    }
  }
  return found;
}

std::vector<std::string> SigninApp::wait_for_view_operations(std::size_t count) {
  (void)runtime->run_until([&] { return view_operations().size() >= count; });
  return view_operations();
}

}  // namespace brindlemoor::test_support
