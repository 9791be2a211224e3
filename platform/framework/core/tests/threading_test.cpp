// The thread rule: runtime work happens on the loop thread; other threads post, and only the
// operations that return a value wait.

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"
#include "platform/framework/menu.h"

namespace fw::testing {
namespace {

class ThreadingTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    main = make_window("main");
    webview = make_remote_webview(*main, "inst-a");
    // Clearing the log after setup keeps the window and web view creation out of it, so a later
    // log check sees only the test's own operations.
    runtime->clear_log();
  }

  std::optional<WindowRef> main;
  std::optional<WebviewRef> webview;
};

TEST_F(ThreadingTest, value_returning_operation_waits_for_the_loop) {
  // The window system reports 1280x840 here, before the query starts, so that is the size the
  // query must return.
  runtime->resize("main", 1280, 840);
  // std::launch::async runs the query on a new thread, off the loop thread, so its answer has to
  // come through the loop.
  auto size = std::async(std::launch::async, [this] { return window_inner_size(*main); });
  // For 50 ms nothing drives the loop, so a future that is already ready would mean the query read
  // the size without waiting.
  EXPECT_EQ(size.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "answered without the loop";
  // Polling with a zero wait lets run_until keep driving the loop until the posted query has been
  // answered.
  ASSERT_TRUE(runtime->run_until(
      [&] { return size.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  auto answer = size.get();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, (PhysicalSize{1280, 840}));
}

TEST_F(ThreadingTest, created_objects_come_back_to_the_waiting_thread) {
  auto created = std::async(std::launch::async, [this] {
    // The window and web view made on the loop come back as a pair: first the window, second the
    // web view.
    return create_window_with_webview(
        describe_window(handle(), "viewer-0"),
        describe_webview("viewer-0", WebviewUrl::external(parse("https://a.example/"))));
  });
  ASSERT_TRUE(runtime->run_until(
      [&] { return created.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  auto made = created.get();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->second.label(), "viewer-0");
}

TEST_F(ThreadingTest, other_operations_return_once_posted) {
  std::thread worker([this] {
    EXPECT_TRUE(set_webview_position(*webview, {68, 0}));
    EXPECT_TRUE(set_webview_size(*webview, {1212, 840}));
    EXPECT_TRUE(show_webview(*webview));
    EXPECT_TRUE(focus_window(*main));
  });
  // The worker ends before anything drives the loop, so each of these calls returned once posted,
  // and the log is still empty.
  worker.join();
  EXPECT_TRUE(runtime->log().empty()) << "nothing ran off the loop thread";
  // The posted tasks run in the order the worker posted them, and the log shows that order.
  runtime->run_pending();
  EXPECT_EQ(runtime->log(), (std::vector<std::string>{"set_webview_position inst-a 68,0",
                                                      "set_webview_size inst-a 1212x840",
                                                      "show_webview inst-a", "focus_window main"}));
}

TEST_F(ThreadingTest, lookups_read_the_registry_from_any_thread) {
  // The lookups are answered without running the loop, so joining the worker is enough.
  std::thread worker([this] {
    auto found = webview_by_label(handle(), "inst-a");
    ASSERT_TRUE(found);
    EXPECT_EQ(window_of_webview(*found).label(), "main");
    EXPECT_FALSE(is_single_webview_window(window_of_webview(*found)));
    EXPECT_TRUE(window_by_label(handle(), "main"));
    EXPECT_FALSE(webview_by_label(handle(), "inst-b"));
  });
  worker.join();
}

TEST_F(ThreadingTest, waiting_ends_with_the_loop) {
  std::promise<void> posted;
  // The promise shows that the worker has started and is about to ask, so exit_app may come before
  // or after the query is queued.
  auto size = std::async(std::launch::async, [this, &posted] {
    posted.set_value();
    return window_inner_size(*main);
  });
  posted.get_future().wait();
  // Whether the task is queued yet or not, the end of the loop answers the waiting thread.
  exit_app(handle(), 0);
  // This get would block forever if ending the loop left the waiting thread unanswered.
  auto answer = size.get();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().kind, ErrorKind::EventLoopGone);
}

TEST_F(ThreadingTest, after_the_loop_every_operation_reports_it_gone) {
  exit_app(handle(), 4);
  EXPECT_EQ(runtime->exit_code(), 4);
  EXPECT_EQ(window_inner_size(*main).error().kind, ErrorKind::EventLoopGone);
  EXPECT_EQ(set_webview_position(*webview, {0, 0}).error().kind, ErrorKind::EventLoopGone);
  EXPECT_EQ(build_window(describe_window(handle(), "late")).error().kind, ErrorKind::EventLoopGone);
  auto item = build_menu_item(handle(), menu_item_builder("x", "X"));
  EXPECT_EQ(item.error().kind, ErrorKind::EventLoopGone);
}

TEST_F(ThreadingTest, handlers_run_on_the_loop_thread) {
  std::atomic<bool> on_loop{false};
  // The flag is atomic because the handler writes it and the test thread reads it.
  watch_window_events(*main, [&](const WindowEvent&) { on_loop = runtime->on_loop_thread(); });
  // close_window from the worker only posts, so the handler runs during run_pending.
  std::thread worker([this] { ASSERT_TRUE(close_window(*main)); });
  worker.join();
  runtime->run_pending();
  EXPECT_TRUE(on_loop);
}

}  // namespace
}  // namespace fw::testing
