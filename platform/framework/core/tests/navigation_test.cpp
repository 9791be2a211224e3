// What a web view may do when its page moves on: navigations, new windows, downloads.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

// Fixture with a started app that has a window "main" holding the local web view "rail". Tests
// that need a remote web view call make_instance. Its handlers append to the vectors below, so
// each test can check what was asked and in which order.
class NavigationTest : public AppTest {
 protected:
  // The rail is added into *main, so main has to be set before make_local_webview runs.
  void SetUp() override {
    start();
    main = make_window("main");
    make_local_webview(*main, "rail");
  }

  // A remote web view whose handlers record what they were asked.
  void make_instance(NewWindowResponse response = NewWindowResponse::Deny) {
    // Builds the remote web view "inst-a". The response chosen here is what its new-window handler
    // always returns.
    WebviewBuilder instance =
        describe_webview("inst-a", WebviewUrl::external(parse("https://instance.example/")));
    set_navigation_handler(instance, [this](const url::Url& target) {
      navigations.push_back(target.href());
      // Every path except "/blocked" goes on. "/blocked" is cancelled, with a callback that
      // records what would happen instead.
      if (target.path() != "/blocked") return NavigationDecision::proceed();
      return NavigationDecision::cancel([this, href = target.href()](StartedBy started_by) {
        routed.push_back(href + (started_by == StartedBy::User ? " by the user" : " by the page"));
      });
    });
    set_new_window_handler(instance, [this, response](url::Url target, NewWindowFeatures features) {
      new_windows.push_back(target.href() + " from " + features.opener_label);
      return response;
    });
    // The same handler serves download requests and Finished events. For Finished it records the
    // given destination, the saved path ("none" when absent) and the outcome, and returns true.
    // For a request it keeps only the file name: "/tmp/engine/report.pdf" becomes
    // "/home/u/Downloads/report.pdf". It then refuses any URL containing "refuse".
    set_download_handler(instance, [this](const WebviewRef& webview, DownloadEvent& event) {
      downloads.push_back(webview.label() + " " + event.url);
      if (event.kind == DownloadEvent::Kind::Finished) {
        finished.push_back(event.destination.string() + " given, " +
                           event.saved_path.value_or("none").string() + " saved" +
                           (event.success ? " ok" : " failed"));
        return true;
      }
      event.destination = "/home/u/Downloads/" + event.destination.filename().string();
      return event.url.find("refuse") == std::string::npos;
    });
    // An ASSERT inside this void helper returns only from make_instance. Callers would go on with
    // no "inst-a", so each test's first failing check shows the cause.
    ASSERT_TRUE(add_child_webview(*main, std::move(instance), {68, 0}, {800, 600}));
  }

  // Optional because the window exists only after SetUp has run.
  std::optional<WindowRef> main;
  // Each address the navigation handler was asked about, in call order, cancelled ones included.
  std::vector<std::string> navigations;
  std::vector<std::string> routed;  // what the handler did instead of a cancelled navigation
  // One entry per call of the new-window handler, whether it allowed or denied.
  std::vector<std::string> new_windows;
  // Web view label and URL for every handler call, requests and Finished events alike.
  std::vector<std::string> downloads;
  // One line per Finished event, built from destination, saved path and success.
  std::vector<std::string> finished;
};

// The first navigation goes on and moves current_url. The blocked one returns false and leaves
// current_url on the previous page. The handler's callback then runs with StartedBy::Page, since
// no user action came first.
TEST_F(NavigationTest, handler_decides_whether_a_navigation_goes_on) {
  make_instance();
  EXPECT_TRUE(runtime->navigate("inst-a", "https://instance.example/page"));
  EXPECT_EQ(runtime->webview("inst-a")->current_url, "https://instance.example/page");
  EXPECT_FALSE(runtime->navigate("inst-a", "https://instance.example/blocked"));
  EXPECT_EQ(runtime->webview("inst-a")->current_url, "https://instance.example/page");
  EXPECT_EQ(navigations, (std::vector<std::string>{"https://instance.example/page",
                                                   "https://instance.example/blocked"}));
  EXPECT_EQ(routed, std::vector<std::string>{"https://instance.example/blocked by the page"});
}

// For a frame, the handler is still asked about each address, "/blocked" included. Its
// cancellation is ignored: navigate_frame returns true and the callback never runs, so routed
// stays empty.
TEST_F(NavigationTest, frame_navigation_goes_on_and_what_the_handler_would_do_instead_is_dropped) {
  make_instance();
  EXPECT_TRUE(runtime->navigate_frame("inst-a", "https://instance.example/blocked"));
  EXPECT_TRUE(runtime->navigate_frame("inst-a", "https://ad.example/page"));
  EXPECT_EQ(navigations, (std::vector<std::string>{"https://instance.example/blocked",
                                                   "https://ad.example/page"}));
  EXPECT_TRUE(routed.empty());
  // The framework's own rule holds for frames too.
  EXPECT_FALSE(runtime->navigate_frame("inst-a", "app://localhost/index.html"));
}

TEST_F(NavigationTest, remote_web_view_never_loads_an_app_page_and_its_handler_is_not_asked) {
  make_instance();
  EXPECT_FALSE(runtime->navigate("inst-a", "app://localhost/index.html"));
  EXPECT_FALSE(runtime->request_new_window("inst-a", "app://localhost/index.html"));
  EXPECT_TRUE(navigations.empty());
  EXPECT_TRUE(new_windows.empty());
  EXPECT_TRUE(runtime->navigate("rail", "app://localhost/index.html"));
}

TEST_F(NavigationTest, local_web_view_shows_the_applications_own_pages_and_nothing_else) {
  struct Row {
    const char* address;
    bool goes_on;
  };
  const Row rows[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/other.html?x=1#y", true},
      {"https://evil.example/", false},
      {"http://127.0.0.1:8080/index.html", false},
      {"about:blank", false},
      {"data:text/html,<p>elsewhere</p>", false},
      {"blob:https://evil.example/0c2d", false},
      {"app://other/index.html", false},
      {"app://localhost:8080/index.html", false},
      {"app://user@localhost/index.html", false},
      {"not an address", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(runtime->navigate("rail", row.address), row.goes_on) << row.address;
    // The decision does not tell a frame from the top document: frames are held to the same.
    EXPECT_EQ(runtime->navigate_frame("rail", row.address), row.goes_on) << row.address;
  }
  // The web view stays on the last address that went on. Every row after "other.html?x=1#y" is
  // refused, so that page is still shown.
  EXPECT_EQ(runtime->webview("rail")->current_url, "app://localhost/other.html?x=1#y");

  // A navigation started through navigate_webview meets the same rule. It reports the refusal as
  // an error of kind Refused instead of returning false.
  auto refused =
      navigate_webview(*webview_by_label(handle(), "rail"), parse("https://evil.example/"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
}

// When the address does not parse, the navigation goes on and the handler is never asked, so
// navigations stays empty.
TEST_F(NavigationTest, address_that_does_not_parse_goes_on_without_asking) {
  make_instance();
  EXPECT_TRUE(runtime->navigate("inst-a", "not an address"));
  EXPECT_TRUE(navigations.empty());
}

// navigate_webview returns success at once. current_url is only checked after run_pending, so the
// change is expected once pending work has run, not at the call.
TEST_F(NavigationTest, program_navigation_is_decided_like_any_other) {
  make_instance();
  ASSERT_TRUE(navigate_webview(*webview_by_label(handle(), "inst-a"),
                               parse("https://instance.example/magic.php?token=t&app=1")));
  runtime->run_pending();
  EXPECT_EQ(runtime->webview("inst-a")->current_url,
            "https://instance.example/magic.php?token=t&app=1");
  auto refused =
      navigate_webview(*webview_by_label(handle(), "inst-a"), parse("app://localhost/index.html"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ErrorKind::Refused);
}

// A user action comes first, so only the Deny response stops the window. The handler sees the
// opener's label "inst-a", and the window list still holds only "main".
TEST_F(NavigationTest, denied_new_window_opens_nothing) {
  make_instance(NewWindowResponse::Deny);
  runtime->user_acts("inst-a");
  EXPECT_FALSE(runtime->request_new_window("inst-a", "https://other.example/x"));
  EXPECT_EQ(new_windows, std::vector<std::string>{"https://other.example/x from inst-a"});
  EXPECT_EQ(runtime->window_labels(), std::vector<std::string>{"main"});
}

// An empty address is denied before the handler is asked. The rail has no new-window handler, so
// its request is denied as well.
TEST_F(NavigationTest, new_window_without_a_parsable_address_or_a_handler_is_denied) {
  make_instance();
  EXPECT_FALSE(runtime->request_new_window("inst-a", ""));
  EXPECT_TRUE(new_windows.empty());
  EXPECT_FALSE(runtime->request_new_window("rail", "https://other.example/"));
  EXPECT_EQ(runtime->window_labels(), std::vector<std::string>{"main"});
}

// With Allow, a second window appears, and the test takes its label from the second entry of
// window_labels(). Its web view starts at the requested address and is not local, like any remote
// page.
TEST_F(NavigationTest, allowed_new_window_opens_the_address_in_a_framework_window) {
  make_instance(NewWindowResponse::Allow);
  runtime->user_acts("inst-a");
  EXPECT_TRUE(runtime->request_new_window("inst-a", "https://other.example/x"));
  ASSERT_EQ(runtime->window_labels().size(), 2u);
  std::string label = runtime->window_labels()[1];
  auto opened = runtime->webview(label);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->start_url, "https://other.example/x");
  EXPECT_FALSE(opened->local);
}

// The first request is allowed and carries the handler's rewritten destination, not the engine's.
TEST_F(NavigationTest, download_goes_where_the_handler_put_it) {
  make_instance();
  runtime->user_acts("inst-a");
  DownloadDecision decision = runtime->request_download(
      "inst-a", "https://instance.example/report.pdf", "/tmp/engine/report.pdf");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, "/home/u/Downloads/report.pdf");

  // A fresh action before the second request, since one action starts only one thing.
  runtime->user_acts("inst-a");
  DownloadDecision refused = runtime->request_download(
      "inst-a", "https://instance.example/refuse.pdf", "/tmp/engine/refuse.pdf");
  EXPECT_FALSE(refused.allow);

  // Finishing calls the handler with a Finished event. Here the saved path equals the destination
  // the handler gave.
  runtime->finish_download("inst-a", "https://instance.example/report.pdf",
                           "/home/u/Downloads/report.pdf", true);
  EXPECT_EQ(finished,
            std::vector<std::string>{
                "/home/u/Downloads/report.pdf given, /home/u/Downloads/report.pdf saved ok"});
}

// The two requests come without a user action. The first is allowed as the page's occasional
// download. The second is refused, so it never runs. The web view is then closed, and later events
// are addressed by the id taken before closing, since the label no longer resolves.
TEST_F(NavigationTest, allowed_download_is_reported_finished_once_also_after_its_web_view_closed) {
  make_instance();
  const WebviewId instance = runtime->webview_id("inst-a");
  ASSERT_TRUE(
      runtime->request_download("inst-a", "https://instance.example/a.pdf", "/e/a.pdf").allow);
  ASSERT_FALSE(
      runtime->request_download("inst-a", "https://instance.example/refuse.pdf", "/e/refuse.pdf")
          .allow);
  ASSERT_TRUE(close_webview(webview_by_label(handle(), "inst-a").value()));
  ASSERT_FALSE(webview_by_label(handle(), "inst-a"));

  // A failed finish is reported with no saved path, giving "none saved failed".
  runtime->finish_download(instance, "https://instance.example/a.pdf", "/home/u/Downloads/a.pdf",
                           false);
  // Nothing more: the refused one never ran, and the allowed one has ended.
  runtime->finish_download(instance, "https://instance.example/refuse.pdf",
                           "/home/u/Downloads/refuse.pdf", false);
  // A second finish of the same download is not reported again.
  runtime->finish_download(instance, "https://instance.example/a.pdf", "/home/u/Downloads/a.pdf",
                           true);
  EXPECT_EQ(finished, std::vector<std::string>{"/home/u/Downloads/a.pdf given, none saved failed"});
}

// "::" does not parse, so the download is refused and the handler is never asked.
TEST_F(NavigationTest, download_that_does_not_parse_is_refused_without_asking) {
  make_instance();
  DownloadDecision decision = runtime->request_download("inst-a", "::", "/tmp/x");
  EXPECT_FALSE(decision.allow);
  EXPECT_TRUE(downloads.empty());
}

// The rail has no download handler: the download is allowed and keeps the engine's destination.
TEST_F(NavigationTest, download_without_a_handler_keeps_the_engines_destination) {
  DownloadDecision decision =
      runtime->request_download("rail", "https://example.org/a.zip", "/tmp/engine/a.zip");
  EXPECT_TRUE(decision.allow);
  EXPECT_EQ(decision.destination, "/tmp/engine/a.zip");
}

// What a page starts outside itself needs the user's action in its web view, and each action starts
// one thing, whichever it is.
TEST_F(NavigationTest, each_action_of_the_user_starts_one_thing_and_no_action_starts_none) {
  // Deny is used so new windows are only counted when the handler is asked, and no second window
  // shows up between rows.
  make_instance(NewWindowResponse::Deny);
  struct Row {
    const char* name;
    std::function<bool()> starts;  // whether the thing started
  };
  const std::vector<Row> rows = {
      {"routed_navigation",
       [&] {
         // A blocked navigation counts as started only when its callback ran with StartedBy::User.
         std::size_t before = routed.size();
         runtime->navigate("inst-a", "https://instance.example/blocked");
         return routed.size() > before && routed.back().ends_with(" by the user");
       }},
      {"new_window",
       [&] {
         std::size_t before = new_windows.size();
         runtime->request_new_window("inst-a", "https://other.example/x");
         return new_windows.size() > before;
       }},
      {"print", [&] { return runtime->request_print("inst-a"); }},
  };
  // For each row, nothing starts without an action, and one action starts it once. After that, the
  // spent action starts none of the rows, itself included. An action in the rail does not count
  // for "inst-a".
  for (const Row& row : rows) {
    EXPECT_FALSE(row.starts()) << row.name << " without an action";
    runtime->user_acts("inst-a");
    EXPECT_TRUE(row.starts()) << row.name;
    EXPECT_FALSE(row.starts()) << row.name << " again on the same action";
    // The action was spent: nothing else gets it.
    for (const Row& other : rows)
      EXPECT_FALSE(other.starts()) << row.name << ", then " << other.name;
    // An action in another web view is no action in this one.
    runtime->user_acts("rail");
    EXPECT_FALSE(row.starts()) << row.name << " after an action in the rail";
  }
}

// Without an action the page gets its first download, and later ones are refused before the
// handler is asked. A user action allows exactly one more.
TEST_F(NavigationTest, page_alone_downloads_once_in_a_while_and_the_users_action_adds_one) {
  make_instance();
  auto download = [&](const char* name) {
    std::size_t asked = downloads.size();
    bool allowed = runtime
                       ->request_download("inst-a", std::string("https://instance.example/") + name,
                                          std::string("/tmp/engine/") + name)
                       .allow;
    // None of these names contains "refuse", so the handler would allow them all. The handler was
    // asked exactly when the download was allowed, which shows a refusal here came before the
    // handler.
    EXPECT_EQ(downloads.size(), asked + (allowed ? 1 : 0)) << name << ": refused without asking";
    return allowed;
  };
  EXPECT_TRUE(download("first.pdf"));
  EXPECT_FALSE(download("second.pdf"));
  EXPECT_FALSE(download("third.pdf"));
  runtime->user_acts("inst-a");
  EXPECT_TRUE(download("clicked.pdf"));
  EXPECT_FALSE(download("after.pdf"));
}

}  // namespace
}  // namespace fw::testing
