// The scripts a web view runs at document start, and the page-command key inside them.

#include <gtest/gtest.h>

#include "platform/framework/core/app_core.h"
#include "platform/framework/core/page_api.h"
#include "platform/framework/core/tests/fixture.h"
#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"

namespace fw::testing {
namespace {

// Opener and dialog plugins are registered before start(), so local web views get their scripts.
// The expected order below is opener, then dialog.
class PageScriptsTest : public AppTest {
 protected:
  void SetUp() override {
    register_plugin(builder, opener_plugin());
    register_plugin(builder, dialog_plugin());
    start();
    main = make_window("main");
  }

  // Copies the page API scripts and fills the placeholders of the first one only, using this
  // runtime's page-command key. This is the exact text a web view is expected to carry.
  std::vector<std::string> api_scripts_with_key() const {
    std::vector<std::string> scripts(page_api_scripts().begin(), page_api_scripts().end());
    scripts[0] = detail::fill_page_api_placeholders(scripts[0], runtime->page_command_key());
    return scripts;
  }

  std::optional<WindowRef> main;
};

TEST_F(PageScriptsTest, local_web_view_runs_page_api_then_plugin_scripts_then_its_own) {
  WebviewBuilder rail = describe_webview("rail", WebviewUrl::app("index.html"));
  add_page_start_script(rail, "own 1");
  add_page_start_script(rail, "own 2");
  ASSERT_TRUE(add_child_webview(*main, std::move(rail), {0, 0}, {68, 600}));

  std::vector<std::string> expected = api_scripts_with_key();
  expected.emplace_back(detail::opener_plugin_script());
  expected.emplace_back(detail::dialog_plugin_script());
  expected.emplace_back("own 1");
  expected.emplace_back("own 2");
  EXPECT_EQ(runtime->webview("rail")->page_start_scripts, expected);
  EXPECT_EQ(runtime->webview("rail")->start_url, "app://localhost/index.html");
  EXPECT_TRUE(runtime->webview("rail")->local);
}

// A remote web view also gets the API scripts with the key, followed straight by its own scripts,
// with no plugin script between.
TEST_F(PageScriptsTest, remote_web_view_gets_no_plugin_scripts) {
  WebviewBuilder instance =
      describe_webview("inst-a", WebviewUrl::external(parse("https://instance.example/")));
  add_page_start_script(instance, "link script");
  add_page_start_script(instance, "footer script");
  ASSERT_TRUE(add_child_webview(*main, std::move(instance), {68, 0}, {800, 600}));

  std::vector<std::string> expected = api_scripts_with_key();
  expected.emplace_back("link script");
  expected.emplace_back("footer script");
  EXPECT_EQ(runtime->webview("inst-a")->page_start_scripts, expected);
  EXPECT_FALSE(runtime->webview("inst-a")->local);
}

// The key is 20 characters, each from the Z85 alphabet below. It appears only in the first script,
// where neither placeholder is left.
TEST_F(PageScriptsTest, key_is_twenty_z85_characters_written_into_the_first_script_only) {
  const std::string& key = runtime->page_command_key();
  ASSERT_EQ(key.size(), 20u);
  constexpr std::string_view kZ85 =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
  EXPECT_EQ(key.find_first_not_of(kZ85), std::string::npos) << key;

  make_local_webview(*main, "rail");
  auto scripts = runtime->webview("rail")->page_start_scripts;
  EXPECT_NE(scripts[0].find(key), std::string::npos);
  EXPECT_EQ(scripts[0].find(detail::kPageCommandKeyPlaceholder), std::string::npos);
  EXPECT_EQ(scripts[0].find(detail::kAppOriginPlaceholder), std::string::npos);
  for (std::size_t i = 1; i < scripts.size(); ++i) {
    EXPECT_EQ(scripts[i].find(key), std::string::npos) << i;
  }
}

// Each app built gets its own key, so two apps built one after the other differ.
TEST(PageCommandKey, every_builder_draws_a_fresh_key) {
  auto first_runtime = headless::new_headless_runtime();
  auto second_runtime = headless::new_headless_runtime();
  auto first = build_app(new_app_builder(first_runtime), test_context());
  auto second = build_app(new_app_builder(second_runtime), test_context());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->handle().core().page_command_key, second->handle().core().page_command_key);
}

// There are four API scripts. The first defines window.__SHELL__ with each listed member at
// four-space indent. The other three add dialog, opener and updater, in that order.
TEST(PageApiScripts, four_scripts_our_own_first_with_the_placeholder) {
  auto scripts = page_api_scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_NE(scripts[0].find(detail::kPageCommandKeyPlaceholder), std::string_view::npos);
  EXPECT_NE(scripts[0].find("window.__SHELL__ = {"), std::string_view::npos);
  for (const char* member : {"app:", "core:", "dpi:", "event:", "image:", "menu:", "mocks:",
                             "path:", "tray:", "webview:", "webviewWindow:", "window:"}) {
    EXPECT_NE(scripts[0].find(std::string("    ") + member), std::string_view::npos) << member;
  }
  EXPECT_NE(scripts[1].find("api.dialog ="), std::string_view::npos);
  EXPECT_NE(scripts[2].find("api.opener ="), std::string_view::npos);
  EXPECT_NE(scripts[3].find("api.updater ="), std::string_view::npos);
}

// kPageEventDispatcher has to match the dispatch function that the first script exposes under
// event.
TEST(PageApiScripts, event_entry_point_is_the_one_runtimes_call) {
  std::string_view api = page_api_scripts()[0];
  EXPECT_EQ(kPageEventDispatcher, "__SHELL__.event.dispatch");
  EXPECT_NE(api.find("event: { listen, unlisten, once, emit, emitTo, dispatch }"),
            std::string_view::npos);
}

}  // namespace
}  // namespace fw::testing
