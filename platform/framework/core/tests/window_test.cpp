// Windows and web views by label: uniqueness, life, closing, and operations on what is gone.

#include "platform/framework/window.h"

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

using headless::Operation;

class WindowTest : public AppTest {
 protected:
  // Each test starts the application without windows and makes the ones it needs.
  void SetUp() override { start(); }
};

TEST_F(WindowTest, window_builder_settings_reach_the_runtime) {
  WindowBuilder main = describe_window(handle(), "main");
  set_window_title(main, "Brindlemoor");
  set_window_inner_size(main, 1280, 840);
  set_window_min_inner_size(main, 900, 600);
  ASSERT_TRUE(build_window(std::move(main)));
  auto state = runtime->window("main");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->title, "Brindlemoor");
  EXPECT_EQ(state->requested_size, (LogicalSize{1280, 840}));
  EXPECT_EQ(state->min_inner_width, 900);
  EXPECT_EQ(state->min_inner_height, 600);

  // A window with no inner size set asks for 800x600.
  ASSERT_TRUE(build_window(describe_window(handle(), "plain")));
  EXPECT_EQ(runtime->window("plain")->requested_size, (LogicalSize{800, 600}));
}

TEST_F(WindowTest, labels_are_unique_per_kind) {
  WindowRef main = make_window("main");
  auto again = build_window(describe_window(handle(), "main"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::LabelTaken);

  // Web view labels are unique across windows: "rail" on main blocks another "rail" on other.
  make_local_webview(main, "rail");
  WindowRef other = make_window("other");
  auto taken = add_child_webview(other, describe_webview("rail", WebviewUrl::app("index.html")),
                                 {0, 0}, {10, 10});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, ErrorKind::LabelTaken);
  // A web view may carry its window's label: the label spaces are apart.
  EXPECT_TRUE(add_child_webview(other, describe_webview("other", WebviewUrl::app("index.html")),
                                {0, 0}, {10, 10}));
}

// The window label "viewer-0" is free and only the web view label is taken, so the whole creation
// fails and no window "viewer-0" is left behind.
TEST_F(WindowTest, taken_web_view_label_leaves_no_window_behind) {
  make_local_webview(make_window("main"), "viewer-0");
  auto made = create_window_with_webview(
      describe_window(handle(), "viewer-0"),
      describe_webview("viewer-0", WebviewUrl::external(parse("https://a.example/"))));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().kind, ErrorKind::LabelTaken);
  EXPECT_FALSE(window_by_label(handle(), "viewer-0"));
  EXPECT_EQ(runtime->window_labels(), std::vector<std::string>{"main"});
}

// The 1000x820 set on the window builder becomes the size of the web view that fills the window.
TEST_F(WindowTest, window_with_its_web_view_fills_it) {
  WindowBuilder viewer = describe_window(handle(), "viewer-0");
  set_window_inner_size(viewer, 1000, 820);
  auto made = create_window_with_webview(
      std::move(viewer),
      describe_webview("viewer-0", WebviewUrl::external(parse("https://a.example/p"))));
  ASSERT_TRUE(made);
  auto state = runtime->webview("viewer-0");
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->fills_window);
  EXPECT_EQ(state->size, (LogicalSize{1000, 820}));
  EXPECT_EQ(state->window_label, "viewer-0");
  EXPECT_TRUE(window_of_webview(made->second) == made->first);
  EXPECT_TRUE(is_single_webview_window(made->first));
}

TEST_F(WindowTest, failed_creation_leaves_the_label_free) {
  // fail makes the runtime refuse each CreateWindow until heal; the refusal comes back as Refused,
  // and the label stays unused.
  runtime->fail(Operation::CreateWindow);
  auto refused = build_window(describe_window(handle(), "main"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
  EXPECT_FALSE(window_by_label(handle(), "main"));
  runtime->heal(Operation::CreateWindow);
  WindowRef main = make_window("main");

  runtime->fail(Operation::CreateWebview);
  auto webview = add_child_webview(main, describe_webview("rail", WebviewUrl::app("index.html")),
                                   {0, 0}, {68, 600});
  ASSERT_FALSE(webview);
  EXPECT_FALSE(webview_by_label(handle(), "rail"));
  // CreateWebview still fails here, so the window made for the pair must not survive.
  auto viewer = create_window_with_webview(
      describe_window(handle(), "viewer-0"),
      describe_webview("viewer-0", WebviewUrl::external(parse("https://a.example/"))));
  ASSERT_FALSE(viewer);
  // Running the posted tasks first means the checks see the state after any work the failed
  // creation posted.
  runtime->run_pending();
  EXPECT_FALSE(window_by_label(handle(), "viewer-0"));
  EXPECT_EQ(runtime->window_labels(), std::vector<std::string>{"main"});
  EXPECT_TRUE(runtime->loop_running()) << "a half-made window is no last window";
}

// Closing frees the label at once, before the engine reports the web view gone; the new "inst-a"
// is a different web view, and the late report for the first one must not remove it.
TEST_F(WindowTest, closed_web_view_frees_its_label_at_once) {
  WindowRef main = make_window("main");
  WebviewRef first = make_remote_webview(main, "inst-a");
  ASSERT_TRUE(close_webview(first));
  EXPECT_FALSE(webview_by_label(handle(), "inst-a"));
  WebviewRef second = make_remote_webview(main, "inst-a");
  EXPECT_FALSE(first == second);
  runtime->run_pending();  // the engine reports the first one gone
  EXPECT_TRUE(webview_by_label(handle(), "inst-a"));
}

// Each operation on the closed web view, a second close included, fails as WebviewNotFound.
TEST_F(WindowTest, operations_on_a_closed_web_view_fail_as_not_found) {
  WindowRef main = make_window("main");
  WebviewRef gone = make_remote_webview(main, "inst-a");
  ASSERT_TRUE(close_webview(gone));
  const Result<void> outcomes[] = {
      set_webview_position(gone, {68, 0}),
      set_webview_size(gone, {1, 1}),
      show_webview(gone),
      hide_webview(gone),
      bring_webview_to_front(gone),
      close_webview(gone),
      eval_script(gone, "1"),
      navigate_webview(gone, parse("https://a.example/")),
  };
  for (const auto& outcome : outcomes) {
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, ErrorKind::WebviewNotFound) << outcome.error().message;
  }
}

TEST_F(WindowTest, user_close_removes_the_window_and_its_web_views) {
  std::vector<WindowEvent::Kind> events;
  WindowRef main = make_window("main");
  WindowRef viewer = make_window("viewer-0");
  WebviewRef webview = make_remote_webview(viewer, "viewer-0");
  watch_window_events(viewer, [&](const WindowEvent& event) { events.push_back(event.kind); });
  // A user close delivers CloseRequested and then Destroyed, and removes the window together with
  // its web views.
  runtime->user_close("viewer-0");
  EXPECT_EQ(events, (std::vector<WindowEvent::Kind>{WindowEvent::Kind::CloseRequested,
                                                    WindowEvent::Kind::Destroyed}));
  EXPECT_FALSE(window_by_label(handle(), "viewer-0"));
  EXPECT_FALSE(webview_by_label(handle(), "viewer-0"));
  EXPECT_EQ(window_inner_size(viewer).error().kind, ErrorKind::WindowNotFound);
  EXPECT_EQ(focus_window(viewer).error().kind, ErrorKind::WindowNotFound);
  EXPECT_EQ(close_window(viewer).error().kind, ErrorKind::WindowNotFound);
  EXPECT_EQ(show_webview(webview).error().kind, ErrorKind::WebviewNotFound);
  // The loop keeps running because "main" is still open.
  EXPECT_TRUE(runtime->loop_running());
  EXPECT_TRUE(make_window("viewer-0").label() == "viewer-0") << "the label is free again";
}

TEST_F(WindowTest, close_window_acts_as_the_user_after_the_current_message) {
  WindowRef viewer = make_window("viewer-0");
  make_window("main");
  // close_window succeeds at once but only posts the close, so the window is still there until
  // run_pending.
  ASSERT_TRUE(close_window(viewer));
  EXPECT_TRUE(window_by_label(handle(), "viewer-0")) << "closing does not wait";
  runtime->run_pending();
  EXPECT_FALSE(window_by_label(handle(), "viewer-0"));
}

// The loop stops only when the last window closes, and it ends with exit code 0.
TEST_F(WindowTest, application_ends_with_its_last_window) {
  make_window("main");
  make_window("viewer-0");
  runtime->user_close("viewer-0");
  EXPECT_TRUE(runtime->loop_running());
  runtime->user_close("main");
  EXPECT_FALSE(runtime->loop_running());
  EXPECT_EQ(runtime->exit_code(), 0);
}

// A window without web views counts as single, and so does one whose web view carries its label; a
// web view with another label, as "rail" on main, makes it not single.
TEST_F(WindowTest, single_web_view_window_is_one_whose_web_views_carry_its_label) {
  WindowRef empty = make_window("empty");
  EXPECT_TRUE(is_single_webview_window(empty));
  WindowRef viewer = make_window("viewer-1");
  make_remote_webview(viewer, "viewer-1");
  EXPECT_TRUE(is_single_webview_window(viewer));
  WindowRef main = make_window("main");
  make_local_webview(main, "rail");
  EXPECT_FALSE(is_single_webview_window(main));
}

TEST_F(WindowTest, hidden_web_view_keeps_its_place) {
  WebviewRef webview = make_remote_webview(make_window("main"), "inst-a");
  ASSERT_TRUE(set_webview_position(webview, {68, 0}));
  ASSERT_TRUE(set_webview_size(webview, {1212, 840}));
  // Hiding keeps the position, the size and the loaded address, so showing it again restores it
  // unchanged.
  ASSERT_TRUE(hide_webview(webview));
  auto state = runtime->webview("inst-a");
  EXPECT_FALSE(state->visible);
  EXPECT_EQ(state->position, (LogicalPosition{68, 0}));
  EXPECT_EQ(state->size, (LogicalSize{1212, 840}));
  EXPECT_EQ(state->current_url, "https://instance.example/");
  ASSERT_TRUE(show_webview(webview));
  EXPECT_TRUE(runtime->webview("inst-a")->visible);
  EXPECT_EQ(runtime->log().back(), "show_webview inst-a");
}

TEST_F(WindowTest, sizes_and_scale_factor_follow_the_window_system) {
  WindowRef main = make_window("main");
  std::vector<WindowEvent> events;
  watch_window_events(main, [&](const WindowEvent& event) { events.push_back(event); });
  runtime->resize("main", 1920, 1260);
  // The scale factor changes to 1.5 while the size stays 1920x1260, so both queries read the
  // latest values and the events arrive in the order they happened.
  runtime->change_scale_factor("main", 1.5, 1920, 1260);
  EXPECT_EQ(*window_inner_size(main), (PhysicalSize{1920, 1260}));
  EXPECT_EQ(*window_scale_factor(main), 1.5);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, WindowEvent::Kind::Resized);
  EXPECT_EQ(events[1].kind, WindowEvent::Kind::ScaleFactorChanged);
  EXPECT_EQ(events[1].scale_factor, 1.5);

  // With both queries failing, each returns Refused and not a stale value.
  runtime->fail(Operation::WindowInnerSize);
  runtime->fail(Operation::WindowScaleFactor);
  EXPECT_EQ(window_inner_size(main).error().kind, ErrorKind::Refused);
  EXPECT_EQ(window_scale_factor(main).error().kind, ErrorKind::Refused);
}

TEST_F(WindowTest, runtime_refusal_of_an_operation_is_returned) {
  WebviewRef webview = make_remote_webview(make_window("main"), "inst-a");
  // A refused operation still appears in the log, with "(refused)" after it.
  runtime->fail(Operation::SetWebviewPosition);
  auto moved = set_webview_position(webview, {68, 0});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind, ErrorKind::Refused);
  EXPECT_EQ(runtime->log().back(), "set_webview_position inst-a 68,0 (refused)");
}

}  // namespace
}  // namespace fw::testing
