// Viewer windows: how they are numbered, built and left to their page.

#include "shell/src/lib/pages/viewer_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/webview.h"
#include "shell/src/lib/pages/page_scripts.h"
#include "shell/src/lib/pages/tests/pages_app.h"

namespace brindlemoor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ViewerWindowTest = test_support::PagesAppTest;

// Takes the value unchecked; each address parsed here is a well-formed https address.
url::Url parse(std::string_view text) { return url::url_parse(text).value(); }

TEST_F(ViewerWindowTest, viewer_is_a_titled_window_with_one_webview_of_its_label) {
  // The first viewer of a fresh fixture takes number 0 from viewer_counter, hence the label
  // viewer-0.
  open_viewer_window(handle(), parse("https://h.example/doc"));
  auto window = engine().window("viewer-0");
  auto webview = engine().webview("viewer-0");
  ASSERT_TRUE(window);
  ASSERT_TRUE(webview);
  EXPECT_EQ(window->title, "Brindlemoor");
  EXPECT_EQ(window->requested_size.width, 1000);
  EXPECT_EQ(window->requested_size.height, 820);
  EXPECT_EQ(webview->window_label, "viewer-0");
  EXPECT_TRUE(webview->fills_window);
  // Not local: the web view loads the address as an external page.
  EXPECT_FALSE(webview->local);
  EXPECT_EQ(webview->start_url, "https://h.example/doc");
  EXPECT_FALSE(webview->native_drop_handler);
  EXPECT_THAT(webview->page_start_scripts,
              ElementsAre(std::string(link_click_script()), footer_script("Linux")));
}

TEST_F(ViewerWindowTest, numbers_grow_and_a_failed_creation_uses_its_number_up) {
  open_viewer_window(handle(), parse("https://h.example/1"));
  open_viewer_window(handle(), parse("https://h.example/2"));
  // open_viewer_window drops failed creations after the counter has already advanced. Numbers 2
  // and 3 are therefore used up, and the fifth call gets viewer-4.
  engine().fail(fw::headless::Operation::CreateWindow);
  open_viewer_window(handle(), parse("https://h.example/3"));
  engine().heal(fw::headless::Operation::CreateWindow);
  engine().fail(fw::headless::Operation::CreateWebview);
  open_viewer_window(handle(), parse("https://h.example/4"));
  engine().heal(fw::headless::Operation::CreateWebview);
  open_viewer_window(handle(), parse("https://h.example/5"));
  // Lets pending window work finish before the labels are listed.
  engine().run_pending();
  EXPECT_THAT(engine().window_labels(), ElementsAre("main", "viewer-0", "viewer-1", "viewer-4"));
  EXPECT_EQ(engine().webview("viewer-4")->start_url, "https://h.example/5");
}

TEST_F(ViewerWindowTest, navigation_in_a_viewer_is_never_routed_and_keeps_the_marker) {
  open_viewer_window(handle(), parse("https://h.example/doc"));
  // A viewer has no navigation handler, so even a marked address or the sign-in start loads in
  // place and is allowed.
  EXPECT_TRUE(engine().navigate("viewer-0", "https://h.example/next?app_window=1"));
  EXPECT_TRUE(engine().navigate("viewer-0", "https://h.example/api/auth/google/start.php"));
  engine().run_pending();
  EXPECT_EQ(engine().webview("viewer-0")->current_url,
            "https://h.example/api/auth/google/start.php");
  EXPECT_THAT(engine().window_labels(), ElementsAre("main", "viewer-0"));
  EXPECT_THAT(engine().opened_uris(), IsEmpty());
}

TEST_F(ViewerWindowTest, close_later_closes_only_a_window_that_is_all_viewer) {
  open_viewer_window(handle(), parse("https://h.example/doc"));
  // Each call sleeps kViewerCloseDelay before it looks at the label, so the three calls run one
  // after another on this thread.
  close_viewer_later(handle(), "viewer-0");
  // The instance web view lives in "main" beside nothing of its label: that window stays.
  close_viewer_later(handle(), std::string(test_support::kInstanceLabel));
  // No web view carries the label any more.
  close_viewer_later(handle(), "viewer-7");
  // close_window only asks the window to close, so the test waits for the window to go before
  // checking the labels.
  EXPECT_TRUE(wait_until_closed("viewer-0"));
  EXPECT_THAT(engine().window_labels(), ElementsAre("main"));
  EXPECT_TRUE(engine().webview("inst-a"));
}

}  // namespace
}  // namespace brindlemoor
