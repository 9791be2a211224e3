// Events from the host to pages: listeners per web view and document, names, targets.

#include "platform/framework/event.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

using headless::CallResult;
using headless::DeliveredEvent;

// "main" holds the local web views "rail" and "side". A second window "viewer-0" holds a web view
// with the same label.
class EventTest : public AppTest {
 protected:
  void SetUp() override {
    start();
    main = make_window("main");
    make_local_webview(*main, "rail");
    make_local_webview(*main, "side");
    viewer = make_window("viewer-0");
    make_local_webview(*viewer, "viewer-0");
  }

  CallResult listen(std::string_view webview, std::string_view event, std::uint64_t id) {
    // Registers the numeric handler id for the event name in the calling web view, with no target.
    // A successful call resolves to that id.
    return runtime->invoke(webview, "plugin:event|listen",
                           {{"event", event}, {"handler", id}, {"target", nullptr}});
  }

  std::optional<WindowRef> main;
  std::optional<WindowRef> viewer;
};

TEST_F(EventTest, event_reaches_the_listener_of_the_labelled_web_view) {
  CallResult subscribed = listen("rail", "view", 7);
  EXPECT_EQ(subscribed.kind, CallResult::Kind::Resolved);
  EXPECT_EQ(subscribed.value, 7);

  ASSERT_TRUE(emit_to_label(handle(), "rail", "view", R"({"active":"i1"})"));
  // `delivered_events()` records one entry per web view reached, listing the ids of the listeners
  // that received it.
  auto events = runtime->delivered_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].webview_label, "rail");
  EXPECT_EQ(events[0].event, "view");
  EXPECT_EQ(events[0].payload_json, R"({"active":"i1"})");
  EXPECT_EQ(events[0].listener_ids, std::vector<std::uint64_t>{7});
}

TEST_F(EventTest, web_view_without_a_listener_for_the_name_gets_nothing) {
  // "side" listens only for another name and "rail" has no listener, so neither emit delivers
  // anything.
  listen("side", "other", 1);
  ASSERT_TRUE(emit_to_label(handle(), "side", "view", "null"));
  ASSERT_TRUE(emit_to_label(handle(), "rail", "view", "null"));
  EXPECT_TRUE(runtime->delivered_events().empty());
}

TEST_F(EventTest, listeners_end_with_their_document) {
  listen("rail", "view", 1);
  // Starting a new document in the web view drops the listeners the old document registered. The
  // navigation below does the same.
  runtime->start_document("rail");
  ASSERT_TRUE(emit_to_label(handle(), "rail", "view", "null"));
  EXPECT_TRUE(runtime->delivered_events().empty());

  listen("rail", "view", 2);
  ASSERT_TRUE(runtime->navigate("rail", "app://localhost/index.html"));
  ASSERT_TRUE(emit_to_label(handle(), "rail", "view", "null"));
  EXPECT_TRUE(runtime->delivered_events().empty());
}

TEST_F(EventTest, unlisten_stops_delivery_to_that_listener_only) {
  listen("rail", "view", 1);
  listen("rail", "view", 2);
  // `eventId` names one listener id, so only listener 1 is removed and listener 2 still receives
  // the event.
  CallResult stopped =
      runtime->invoke("rail", "plugin:event|unlisten", {{"event", "view"}, {"eventId", 1}});
  EXPECT_EQ(stopped.kind, CallResult::Kind::Resolved);
  ASSERT_TRUE(emit_to_label(handle(), "rail", "view", "1"));
  auto events = runtime->delivered_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].listener_ids, std::vector<std::uint64_t>{2});
}

TEST_F(EventTest, window_label_reaches_every_web_view_in_the_window) {
  listen("rail", "view", 1);
  listen("side", "view", 2);
  listen("viewer-0", "view", 3);
  // "main" is a window label, so the event goes to each web view in that window. The expected
  // order is rail, then side. "viewer-0" is in another window and gets nothing.
  ASSERT_TRUE(emit_to_label(handle(), "main", "view", "true"));
  std::vector<std::string> reached;
  for (const DeliveredEvent& event : runtime->delivered_events()) {
    reached.push_back(event.webview_label);
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"rail", "side"}));
}

TEST_F(EventTest, invalid_event_names_are_refused) {
  // Rows: empty, a space, a dot, punctuation, non-ASCII bytes and a newline. Each name is refused
  // by `emit_to_label` with InvalidEventName, by the name check, and by `listen`.
  const char* names[] = {"", "a b", "vi.ew", "view!", "\xc3\xa4", "a\nb"};
  for (const char* name : names) {
    auto emitted = emit_to_label(handle(), "rail", name, "null");
    ASSERT_FALSE(emitted) << name;
    EXPECT_EQ(emitted.error().kind, ErrorKind::InvalidEventName) << name;
    EXPECT_FALSE(is_valid_event_name(name)) << name;
    CallResult result = listen("rail", name, 1);
    EXPECT_EQ(result.kind, CallResult::Kind::Rejected) << name;
  }
}

TEST_F(EventTest, names_of_letters_digits_and_the_four_marks_are_valid) {
  // Besides letters and digits, names may use '-', '/', ':' and '_'.
  for (const char* name : {"view", "a-b/c:d_e", "Z9"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
    EXPECT_EQ(listen("rail", name, 1).kind, CallResult::Kind::Resolved) << name;
  }
}

TEST_F(EventTest, page_emit_reaches_listeners_everywhere_and_emit_to_only_the_target) {
  listen("rail", "ping", 1);
  listen("viewer-0", "ping", 2);
  // A page emit without a target reaches every listener for the name in every window. Here that is
  // two, and the sender "side" has none of its own.
  runtime->invoke("side", "plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 1}}}});
  EXPECT_EQ(runtime->delivered_events().size(), 2u);
  // `emit_to` reaches only the target label, and the payload is delivered as its JSON text.
  runtime->invoke("side", "plugin:event|emit_to",
                  {{"target", "viewer-0"}, {"event", "ping"}, {"payload", 2}});
  auto events = runtime->delivered_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].webview_label, "viewer-0");
  EXPECT_EQ(events[2].payload_json, "2");
}

TEST_F(EventTest, emit_from_another_thread_is_delivered_by_the_loop) {
  listen("rail", "view", 1);
  // Emitting on a worker thread only queues the event. Nothing is delivered until the loop runs
  // pending work.
  std::thread worker([app = handle()] { ASSERT_TRUE(emit_to_label(app, "rail", "view", "0")); });
  worker.join();
  EXPECT_TRUE(runtime->delivered_events().empty());
  runtime->run_pending();
  EXPECT_EQ(runtime->delivered_events().size(), 1u);
}

TEST_F(EventTest, closed_web_view_keeps_no_listeners) {
  listen("side", "view", 1);
  // Closing the web view removes its listeners, so the window-wide emit finds none.
  ASSERT_TRUE(close_webview(*webview_by_label(handle(), "side")));
  ASSERT_TRUE(emit_to_label(handle(), "main", "view", "null"));
  EXPECT_TRUE(runtime->delivered_events().empty());
}

}  // namespace
}  // namespace fw::testing
