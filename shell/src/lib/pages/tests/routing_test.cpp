// Navigation and new-window routing of instance web views and viewer windows, played through the
// headless runtime: what opens where, and which requests go on.

#include "shell/src/lib/pages/routing.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/pages/page_scripts.h"
#include "shell/src/lib/pages/tests/pages_app.h"
#include "shell/src/lib/signin/tests/loopback_client.h"

namespace brindlemoor {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// What one request led to: whether it went on, the start addresses of the windows it opened, and
// what went to the system browser.
struct Outcome {
  bool went_on = false;
  std::vector<std::string> new_windows;
  std::vector<std::string> opened;
};

// Fixture whose play helper limits each check to what one request caused. Within a test the engine
// and app state carry over from request to request, so viewer numbers and pending hand-offs from
// earlier requests stay for later ones.
class RoutingTest : public test_support::PagesAppTest {
 protected:
  // Snapshots the counts of windows and opened URIs, runs the request, then diffs. The diff takes
  // both lists to grow only by appending. For example, one window before and labels {main,
  // viewer-0} after gives new_windows = {viewer-0's start address}.
  template <class Play>
  Outcome play(Play request) {
    std::size_t windows = engine().window_labels().size();
    std::size_t opened = engine().opened_uris().size();
    Outcome outcome;
    // The value the request itself returns: true when the handler let the navigation or window
    // request go on.
    outcome.went_on = request();
    // Handlers may leave work pending on the event loop. Running it before the diff makes their
    // windows and browser hand-offs visible here.
    engine().run_pending();
    auto labels = engine().window_labels();
    for (std::size_t i = windows; i < labels.size(); ++i) {
      outcome.new_windows.push_back(engine().webview(labels[i])->start_url);
    }
    auto uris = engine().opened_uris();
    // Skips the entries that were already there before the request.
    outcome.opened.assign(uris.begin() + static_cast<std::ptrdiff_t>(opened), uris.end());
    return outcome;
  }
  // The user clicks in the web view, and its page navigates or asks for a new window.
  Outcome navigate(std::string_view label, std::string_view address) {
    // Capturing by reference is enough: play runs the lambda before navigate returns, so label and
    // address are still alive.
    return play([&] {
      // Records a user action on the view first. Routing treats a request that follows one
      // differently from one that does not (see navigate_alone).
      engine().user_acts(label);
      return engine().navigate(label, address);
    });
  }
  Outcome new_window(std::string_view label, std::string_view address) {
    return play([&] {
      engine().user_acts(label);
      return engine().request_new_window(label, address);
    });
  }
  // The page navigates while nobody touches it.
  Outcome navigate_alone(std::string_view label, std::string_view address) {
    // The same navigation with no user_acts, so routing sees no user action.
    return play([&] { return engine().navigate(label, address); });
  }
};

TEST_F(RoutingTest, marked_navigation_opens_viewer_zero_at_unmarked_address_and_is_cancelled) {
  // The marked pair is taken out while the other pair and the fragment stay, so
  // ?a=1&app_window=1#x becomes ?a=1#x for viewer-0.
  Outcome outcome = navigate("inst-a", "https://h.example/p?a=1&app_window=1#x");
  EXPECT_FALSE(outcome.went_on);
  EXPECT_THAT(outcome.new_windows, ElementsAre("https://h.example/p?a=1#x"));
  EXPECT_THAT(outcome.opened, IsEmpty());
  EXPECT_TRUE(window_exists("viewer-0"));
  // An unchanged current_url shows that the refused navigation never loaded in the instance view.
  EXPECT_EQ(engine().webview("inst-a")->current_url, test_support::kInstanceAddress);
}

TEST_F(RoutingTest, instance_navigations_go_on_unless_marked_or_the_sign_in_start) {
  struct Row {
    const char* name;
    const char* address;
    bool went_on;
    std::vector<std::string> viewers;
    // Only a prefix is checked, because browser_address appends app_port and app_nonce, whose
    // values the test does not fix.
    const char* opened_prefix;  // nullptr: nothing opened
  };
  // Rows run one after another on the same engine and state. Worked cases: app_window=0 is no
  // marker, so that navigation goes on. A marked address of another site still opens a viewer. The
  // sign-in start is handed to the browser only on the instance's own site, and once it carries
  // the marker it becomes a viewer address instead.
  const std::vector<Row> rows = {
      {"plain_page_of_the_site", "https://h.example/p?a=1", true, {}, nullptr},
      {"other_site", "https://other.example/", true, {}, nullptr},
      {"other_marker_value", "https://h.example/p?app_window=0", true, {}, nullptr},
      {"marked_other_site_still_gets_a_viewer",
       "https://other.example/x?app_window=1",
       false,
       {"https://other.example/x"},
       nullptr},
      {"sign_in_start_goes_to_the_browser",
       "https://h.example/api/auth/google/start.php?r=x",
       false,
       {},
       "https://h.example/api/auth/google/start.php?r=x&app_port="},
      {"marked_sign_in_start_is_a_viewer_and_no_sign_in",
       "https://h.example/api/auth/google/start.php?app_window=1",
       false,
       {"https://h.example/api/auth/google/start.php"},
       nullptr},
      {"sign_in_start_of_another_site_goes_on",
       "https://other.example/api/auth/google/start.php",
       true,
       {},
       nullptr},
  };
  for (const Row& row : rows) {
    Outcome outcome = navigate("inst-a", row.address);
    EXPECT_EQ(outcome.went_on, row.went_on) << row.name;
    EXPECT_EQ(outcome.new_windows, row.viewers) << row.name;
    // A null prefix means no browser hand-off is expected. Otherwise exactly one opened URI must
    // start with it.
    if (row.opened_prefix) {
      EXPECT_THAT(outcome.opened, ElementsAre(StartsWith(row.opened_prefix))) << row.name;
    } else {
      EXPECT_THAT(outcome.opened, IsEmpty()) << row.name;
    }
  }
}

// Without the user's action the page opens no viewer window; its marked navigation is cancelled
// all the same, and it stays where it is.
TEST_F(RoutingTest, marked_navigation_of_the_page_alone_is_cancelled_and_opens_nothing) {
  for (const char* address :
       {"https://h.example/p?app_window=1", "https://other.example/x?app_window=1"}) {
    Outcome outcome = navigate_alone("inst-a", address);
    EXPECT_FALSE(outcome.went_on) << address;
    EXPECT_THAT(outcome.new_windows, IsEmpty()) << address;
    EXPECT_THAT(outcome.opened, IsEmpty()) << address;
  }
  EXPECT_EQ(engine().webview("inst-a")->current_url, test_support::kInstanceAddress);
  // A counter still at 0 shows that no viewer number was taken at all. open_viewer_window advances
  // it even when creation fails, so an attempted viewer would have moved it.
  EXPECT_EQ(app_state(handle()).viewer_counter.load(), 0u);
}

// A login page that goes straight on to its identity provider starts the sign-in by itself: the
// first start hands off, later ones reuse the hand-off that still waits (no second browser tab,
// no second listener) until it has ended. The user's click hands off anew every time.
TEST_F(RoutingTest, sign_in_start_of_the_page_alone_reuses_the_hand_off_that_waits) {
  const char* start = "https://h.example/api/auth/google/start.php";
  std::vector<std::string> handed;
  // Gathers every browser hand-off across calls and checks that each start was refused to the
  // page.
  auto hand_off = [&](Outcome outcome) {
    EXPECT_FALSE(outcome.went_on);
    handed.insert(handed.end(), outcome.opened.begin(), outcome.opened.end());
  };
  hand_off(navigate_alone("inst-a", start));
  ASSERT_EQ(handed.size(), 1u);
  // Five more starts without a user action find the hand-off still pending and open nothing new.
  for (int time = 0; time < 5; ++time) hand_off(navigate_alone("inst-a", start));
  EXPECT_EQ(handed.size(), 1u);
  // A start with a user action hands off again even though the first hand-off still waits.
  hand_off(navigate("inst-a", start));
  ASSERT_EQ(handed.size(), 2u);
  // Both hand-offs get their callbacks and end.
  for (const std::string& address : handed) {
    // The port lies between "app_port=" (9 characters) and "&app_nonce=" (11 characters). This
    // relies on browser_address appending app_port just before app_nonce. For example,
    // ...start.php?app_port=40123&app_nonce=abc gives port 40123 and nonce abc.
    const std::size_t port_at = address.find("app_port=") + 9;
    const std::size_t nonce_at = address.find("&app_nonce=");
    const auto port =
        static_cast<std::uint16_t>(std::stoi(address.substr(port_at, nonce_at - port_at)));
    (void)test_support::ask_listener(
        port, test_support::callback_request(std::string(64, 'c'), address.substr(nonce_at + 11)));
    // After the callback with a 64-character token and this hand-off's nonce, the listener stops
    // and destroys its record, which closes the listening socket.
    EXPECT_TRUE(test_support::port_closes(port));
  }
  // Only once the app state holds no pending hand-off for inst-a does a start without a user
  // action hand off anew, making a third entry.
  ASSERT_TRUE(engine().run_until([&] { return !app_state(handle()).handoffs.pending("inst-a"); }));
  hand_off(navigate_alone("inst-a", start));
  EXPECT_EQ(handed.size(), 3u);
}

TEST_F(RoutingTest, frame_navigations_go_on_and_open_nothing) {
  // Sub-frame navigations escape both the marker and the sign-in interception, even an own-site
  // sign-in start.
  for (const char* address :
       {"https://h.example/p?app_window=1", "https://ad.example/x?app_window=1",
        "https://h.example/api/auth/google/start.php?r=x"}) {
    Outcome outcome = play([&] { return engine().navigate_frame("inst-a", address); });
    EXPECT_TRUE(outcome.went_on) << address;
    EXPECT_THAT(outcome.new_windows, IsEmpty()) << address;
    EXPECT_THAT(outcome.opened, IsEmpty()) << address;
  }
  EXPECT_EQ(engine().webview("inst-a")->current_url, test_support::kInstanceAddress);
}

TEST_F(RoutingTest, instance_new_windows_are_denied_and_open_as_viewer_or_in_the_browser) {
  struct Row {
    const char* name;
    const char* address;
    std::vector<std::string> viewers;
    std::vector<std::string> opened;
  };
  // Own site means the same host and the same effective port; the scheme is not compared. So http
  // on port 443 counts as own site, while https on 8443 and a subdomain do not. A viewer gets the
  // address as it came, marker included, unlike a marked navigation. Browser-bound addresses come
  // out serialised, so the space becomes %20. Of these rows, only other-site http(s), mailto and
  // tel reach the browser.
  const std::vector<Row> rows = {
      {"own_site_opens_a_viewer", "https://h.example/doc?id=7", {"https://h.example/doc?id=7"}, {}},
      {"marker_is_kept_as_it_came",
       "https://h.example/p?app_window=1",
       {"https://h.example/p?app_window=1"},
       {}},
      {"other_scheme_same_effective_port_is_own_site",
       "http://h.example:443/p",
       {"http://h.example:443/p"},
       {}},
      {"other_port_goes_to_the_browser",
       "https://h.example:8443/p",
       {},
       {"https://h.example:8443/p"}},
      {"other_site_goes_to_the_browser",
       "https://other.example/a b",
       {},
       {"https://other.example/a%20b"}},
      {"subdomain_is_another_site", "https://www.h.example/", {}, {"https://www.h.example/"}},
      {"mail_address", "mailto:team@h.example", {}, {"mailto:team@h.example"}},
      {"telephone_number", "tel:+49301234", {}, {"tel:+49301234"}},
      {"ftp_is_dropped", "ftp://h.example/file", {}, {}},
      {"local_file_is_dropped", "file:///etc/passwd", {}, {}},
      {"script_address_is_dropped", "javascript:alert(1)", {}, {}},
      {"data_address_is_dropped", "data:text/html,<b>x</b>", {}, {}},
      {"own_scheme_of_some_program_is_dropped", "steam://run/1", {}, {}},
  };
  for (const Row& row : rows) {
    Outcome outcome = new_window("inst-a", row.address);
    // Every new-window request is refused to the engine; routing opens the viewer or the browser
    // itself instead.
    EXPECT_FALSE(outcome.went_on) << row.name;
    EXPECT_EQ(outcome.new_windows, row.viewers) << row.name;
    EXPECT_EQ(outcome.opened, row.opened) << row.name;
  }
}

TEST_F(RoutingTest, viewer_new_windows_always_go_to_the_browser) {
  // A marked navigation with a user action opens the first viewer of this fixture, viewer-0.
  ASSERT_FALSE(navigate("inst-a", "https://h.example/p?app_window=1").went_on);
  ASSERT_TRUE(window_exists("viewer-0"));
  Outcome own_site = new_window("viewer-0", "https://h.example/next");
  EXPECT_FALSE(own_site.went_on);
  EXPECT_THAT(own_site.new_windows, IsEmpty());
  // Even an own-site address goes from a viewer straight to the browser, not into another viewer.
  EXPECT_THAT(own_site.opened, ElementsAre("https://h.example/next"));
  Outcome dropped = new_window("viewer-0", "file:///etc/passwd");
  EXPECT_FALSE(dropped.went_on);
  EXPECT_THAT(dropped.new_windows, IsEmpty());
  // A scheme dropped for the instance view is dropped for a viewer as well.
  EXPECT_THAT(dropped.opened, IsEmpty());
}

TEST_F(RoutingTest, browser_that_fails_to_start_leaves_the_request_denied_and_nothing_else) {
  // The engine refuses OpenUri. The refusal only shows in the log, and no viewer opens in its
  // place.
  engine().fail(fw::headless::Operation::OpenUri);
  Outcome outcome = new_window("inst-a", "https://other.example/");
  EXPECT_FALSE(outcome.went_on);
  EXPECT_THAT(outcome.new_windows, IsEmpty());
  EXPECT_THAT(outcome.opened, IsEmpty());
  EXPECT_THAT(engine().log(), ::testing::Contains("open_uri https://other.example/ (refused)"));
}

TEST_F(RoutingTest, instance_webview_runs_link_then_footer_script_and_leaves_drops_to_the_page) {
  auto instance = engine().webview("inst-a");
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->start_url, test_support::kInstanceAddress);
  // Without the native drop handler, drops are left to the page.
  EXPECT_FALSE(instance->native_drop_handler);
  // Order matters: the link-click script is registered before the footer script.
  EXPECT_THAT(instance->page_start_scripts,
              ElementsAre(std::string(link_click_script()), footer_script("Linux")));
}

}  // namespace
}  // namespace brindlemoor
