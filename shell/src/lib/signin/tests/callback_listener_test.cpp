// The listener loop: on played sockets and a played clock for the deadline, the pauses and the
// failures that real sockets cannot easily give; on real loopback sockets for the rest.

#include "shell/src/lib/signin/callback_listener.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/webview.h"
#include "shell/src/lib/signin/callback_response.h"
#include "shell/src/lib/signin/tcp_socket.h"
#include "shell/src/lib/signin/tests/fake_sockets.h"
#include "shell/src/lib/signin/tests/loopback_client.h"
#include "shell/src/lib/signin/tests/signin_app.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using namespace test_support;

// The nonce handed to the listener; requests must carry exactly this value to be accepted.
const std::string kNonce = "0123456789abcdef0123456789abcdef";
// A 64-hex-digit token with both letter cases, which the request judgement accepts.
const std::string kToken = "00112233445566778899aabbccddeeffAABBCCDDEEFF00112233445566778899";
const std::string kMagicLink = "https://h/magic.php?token=" + kToken + "&app=1";

// The view operations of a successful callback, in order: the instance's view navigates to the
// magic link, then the main window is focused.
const std::vector<std::string> kMagicLinkOpened = {"navigate_webview inst-a " + kMagicLink,
                                                   "focus_window main"};

// A well-formed callback request carrying kToken and kNonce, built by the shared test support.
std::string valid_request() { return callback_request(kToken, kNonce); }

// --- Played sockets ----------------------------------------------------------------------------

class PlayedListenerTest : public SigninApp {
 protected:
  // start() from SigninApp sets up the app with the window named main that the focus expectations
  // rely on; ListenerWithoutMainTest starts with another label instead.
  void SetUp() override { start(); }

  // Runs the listener to its end on this thread (the loop thread) over `listener`'s plays.
  void run(std::string origin = "https://h") {
    // The listener is moved into the hand-off, so run() can be called only once per FakeListener;
    // the draining test builds a new one for each row. The fake clock is passed so sleeps and the
    // deadline follow played time.
    run_callback_listener(LoginHandoff{fw::clone_app_handle(handle()), std::move(listener), kNonce,
                                       std::string(kViewLabel), std::move(origin)},
                          clock);
    // Runs what the listener posted to the loop (navigation, focus), so view_operations() sees it.
    runtime->run_pending();
  }
  // Picks the "accept <ms>" entries from the journal, which tell when each connection was taken.
  std::vector<std::string> accepts() const {
    std::vector<std::string> found;
    for (const std::string& entry : *journal) {
      if (entry.starts_with("accept ")) found.push_back(entry);
    }
    return found;
  }

  // Members initialise in declaration order, so clock and journal must stay above listener, whose
  // constructor takes both.
  FakeClock clock;
  Journal journal = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<FakeListener> listener = std::make_unique<FakeListener>(clock, journal);
};

// With nobody connecting the loop sleeps 100 ms between looks: 3000 sleeps × 100 ms = 300000 ms,
// where the deadline ends it. Only the switch to non-blocking and the final close reach the
// journal.
TEST_F(PlayedListenerTest, idle_listener_looks_every_100_ms_and_ends_at_the_deadline) {
  run();
  EXPECT_EQ(clock.elapsed_ms(), 300000);
  EXPECT_EQ(clock.sleeps(), std::vector<std::chrono::milliseconds>(3000, 100ms));
  EXPECT_EQ(*journal, (std::vector<std::string>{"set_non_blocking", "close listener"}));
  EXPECT_TRUE(view_operations().empty());
}

// 299900 ms is one look before the deadline, so the connection is still accepted and handled.
TEST_F(PlayedListenerTest, callback_just_before_the_deadline_is_taken) {
  listener->add(PlayedConnection{299900ms, valid_request()});
  run();
  EXPECT_EQ(accepts(), std::vector<std::string>{"accept 299900"});
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

// At 300000 ms the deadline is reached before accept is tried again, so a connection arriving then
// is never taken.
TEST_F(PlayedListenerTest, callback_at_the_deadline_finds_the_listener_ended) {
  listener->add(PlayedConnection{300000ms, valid_request()});
  run();
  EXPECT_TRUE(accepts().empty());
  EXPECT_EQ(journal->back(), "close listener");
  EXPECT_TRUE(view_operations().empty());
}

TEST_F(PlayedListenerTest, deadline_is_looked_at_only_between_connections) {
  // A silent client takes the receive time-out past the deadline; the next one is not taken.
  listener->add(PlayedConnection{299900ms, std::nullopt, 2000ms});
  // The silent connection takes 2000 ms to time out, 299900 + 2000 = 301900 ms. The second one has
  // been waiting since 299900 ms, but the deadline check now stops the loop first.
  listener->add(PlayedConnection{299900ms, valid_request()});
  run();
  EXPECT_EQ(accepts(), std::vector<std::string>{"accept 299900"});
  EXPECT_EQ(clock.elapsed_ms(), 301900);
  EXPECT_TRUE(view_operations().empty());
}

// A failing accept at 1000 ms (after 10 sleeps) ends the loop at once, so the connection queued at
// the same time is never accepted.
TEST_F(PlayedListenerTest, accept_failure_ends_the_listener_without_retry) {
  listener->add(PlayedAcceptFailure{1000ms});
  listener->add(PlayedConnection{1000ms, valid_request()});
  run();
  EXPECT_EQ(*journal,
            (std::vector<std::string>{"set_non_blocking", "accept 1000", "close listener"}));
  EXPECT_EQ(clock.elapsed_ms(), 1000);
  EXPECT_TRUE(view_operations().empty());
}

// Covers a 404 for another path, a receive time-out, an empty close and a POST. Only the 404 is
// answered; the rest are closed silently. The first valid callback ends the loop, so the sixth
// connection is never accepted.
TEST_F(PlayedListenerTest, each_refused_request_is_answered_or_closed_and_the_next_taken_at_once) {
  const std::string connection_opening[] = {"set_blocking", "set_receive_timeout 2000",
                                            "receive 4096"};
  // The peer has closed its side by then: the first drained receive reads its end.
  const std::string orderly_end[] = {"shutdown_sending", "set_receive_timeout 1000",
                                     "receive 4096"};
  listener->add(PlayedConnection{1000ms, "GET /favicon.ico HTTP/1.1\r\n\r\n"});
  listener->add(PlayedConnection{1000ms, std::nullopt});  // the receive times out
  listener->add(PlayedConnection{1000ms, ""});            // the peer closed at once
  listener->add(PlayedConnection{1000ms, "POST /anmelden HTTP/1.1\r\n\r\n"});
  listener->add(PlayedConnection{1000ms, valid_request()});
  listener->add(PlayedConnection{1000ms, valid_request()});
  run();

  std::vector<std::string> expected = {"set_non_blocking"};
  // Builds the expected journal for one connection. When an answer is sent it is followed by
  // shutting down the sending side and the drain; closing always comes last.
  auto connection = [&](std::optional<std::string> sent) {
    expected.push_back("accept 1000");
    expected.insert(expected.end(), std::begin(connection_opening), std::end(connection_opening));
    if (sent) {
      expected.push_back("send " + *sent);
      expected.insert(expected.end(), std::begin(orderly_end), std::end(orderly_end));
    }
    expected.push_back("close connection");
  };
  connection(not_found_response());
  connection(std::nullopt);
  connection(std::nullopt);
  connection(std::nullopt);
  connection(confirmation_response());  // the first valid callback ends the listener
  expected.push_back("close listener");
  EXPECT_EQ(*journal, expected);
  // All connections arrive at 1000 ms, so the only sleeps are the ten before it; after that each
  // next accept follows without a pause.
  EXPECT_EQ(clock.sleeps().size(), 10u);  // only while nobody had connected yet
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

// Drained receives, each 4096 bytes at most. A 5000-byte piece is one receive, cut to 4096 bytes
// by the fake, followed by a 0-byte end: 2 receives, no time spent. "x", "y" and then a 1000 ms
// time-out make 3 receives and push the clock to 1000. A flood stops after 16 × 4096 = 65536 bytes
// with no time spent.
TEST_F(PlayedListenerTest, what_follows_an_answer_is_drained_for_at_most_64_kib_or_1_second) {
  struct Row {
    const char* name;
    std::vector<std::string> later_pieces;
    bool stays_open;
    long drained_receives;      // after the request's own receive
    const char* second_accept;  // when the next connection was taken
  };
  const std::vector<Row> rows = {
      {"peer_closes_after_the_rest", {std::string(5000, 'h')}, false, 2, "accept 0"},
      {"peer_stays_open", {"x", "y"}, true, 3, "accept 1000"},
      {"peer_floods", std::vector<std::string>(100, std::string(4096, 'f')), true, 16, "accept 0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clock, journal, runtime log and listener are all reset so each row starts from time 0 with a
    // fresh journal.
    clock = FakeClock();
    journal->clear();
    runtime->clear_log();
    listener = std::make_unique<FakeListener>(clock, journal);
    // The request has no blank line after it, yet it is judged on its first line alone and
    // answered with a 404.
    PlayedConnection played{0ms, "GET /favicon.ico HTTP/1.1\r\n"};
    played.later_pieces = row.later_pieces;
    played.stays_open = row.stays_open;
    listener->add(played);
    listener->add(PlayedConnection{0ms, valid_request()});
    run();
    // Entries between "shutdown_sending" and "close connection" belong to the drain; the entry
    // right after the close is the next accept, with its clock time.
    const auto shutdown = std::find(journal->begin(), journal->end(), "shutdown_sending");
    const auto closed = std::find(shutdown, journal->end(), "close connection");
    ASSERT_NE(shutdown, journal->end());
    EXPECT_EQ(std::count(shutdown, closed, "receive 4096"), row.drained_receives);
    EXPECT_EQ(*std::next(closed), row.second_accept);
    EXPECT_EQ(view_operations(), kMagicLinkOpened);
  }
}

// Setting blocking mode, setting the time-out and sending all fail, yet the received bytes are
// still judged and the magic link is opened.
TEST_F(PlayedListenerTest, refused_options_and_a_failed_send_still_take_the_callback) {
  PlayedConnection stubborn{0ms, valid_request()};
  stubborn.refuse_options = true;
  stubborn.refuse_send = true;
  listener->add(stubborn);
  run();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
  EXPECT_EQ(journal->back(), "close listener");
}

TEST_F(PlayedListenerTest, magic_link_that_does_not_parse_opens_nothing_and_ends_the_listener) {
  listener->add(PlayedConnection{0ms, valid_request()});
  listener->add(PlayedConnection{0ms, valid_request()});
  // An origin of "null" makes a magic link that does not parse: nothing opens, and the loop still
  // ends after the first valid callback (one accept).
  run("null");
  EXPECT_EQ(accepts().size(), 1u);
  EXPECT_TRUE(view_operations().empty());
}

TEST_F(PlayedListenerTest, failed_navigation_still_focuses_the_main_window) {
  // The headless runtime refuses navigation; the journal marks it "(refused)", and the focus still
  // follows.
  runtime->fail(fw::headless::Operation::NavigateWebview);
  listener->add(PlayedConnection{0ms, valid_request()});
  run();
  EXPECT_EQ(view_operations(),
            (std::vector<std::string>{"navigate_webview inst-a " + kMagicLink + " (refused)",
                                      "focus_window main"}));
}

class ListenerWithoutMainTest : public PlayedListenerTest {
 protected:
  // Starts the app with a window labelled "other", so no window named main exists.
  void SetUp() override { start("other"); }
};

TEST_F(ListenerWithoutMainTest, without_a_main_window_only_the_view_navigates) {
  listener->add(PlayedConnection{0ms, valid_request()});
  run();
  // Without a main window, nothing is focused after the navigation.
  EXPECT_EQ(view_operations(), std::vector<std::string>{"navigate_webview inst-a " + kMagicLink});
}

// --- Real loopback sockets -----------------------------------------------------------------------

class LoopbackListenerTest : public SigninApp {
 protected:
  void SetUp() override {
    start();
    // Port 0 lets the system choose the port, which is read back so the clients know where to
    // connect.
    auto socket = tcp_listen("127.0.0.1", 0);
    ASSERT_TRUE(socket);
    auto local = (*socket)->local_port();
    ASSERT_TRUE(local);
    port = *local;
    // The hand-off is moved into the thread's lambda; mutable is needed to move it out again into
    // login_callback_listener, which runs on the real clock.
    listener_thread = std::thread(
        [handoff = LoginHandoff{fw::clone_app_handle(handle()), std::move(socket).value(), kNonce,
                                std::string(kViewLabel), "https://h"}]() mutable {
          login_callback_listener(std::move(handoff));
        });
  }

  void TearDown() override {
    // A test that failed early leaves its listener waiting: end it with a valid callback.
    if (!listener_thread.joinable()) return;
    if (!listener_ended) (void)ask_listener(port, valid_request());
    listener_thread.join();
  }

  // Waits for the listener thread to end, then runs what it posted to the loop.
  void wait_for_end() {
    // Joining first guarantees everything the listener posted is queued before run_pending runs
    // it.
    listener_thread.join();
    listener_ended = true;
    runtime->run_pending();
  }

  std::uint16_t port = 0;
  std::thread listener_thread;
  bool listener_ended = false;
};

TEST_F(LoopbackListenerTest, valid_callback_gets_the_page_loads_the_magic_link_and_focuses_main) {
  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
  EXPECT_EQ(runtime->webview("inst-a")->current_url, kMagicLink);
  EXPECT_TRUE(runtime->window("main")->focused);
}

TEST_F(LoopbackListenerTest, callback_without_version_or_line_end_is_taken) {
  EXPECT_EQ(ask_listener(port, "GET /anmelden?token=" + kToken + "&nonce=" + kNonce),
            confirmation_response());
  wait_for_end();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

TEST_F(LoopbackListenerTest, wrong_nonce_gets_404_and_a_right_one_afterwards_succeeds) {
  // The nonce in upper case gets a 404; nonces are compared exactly.
  EXPECT_EQ(ask_listener(port, callback_request(kToken, "0123456789ABCDEF0123456789ABCDEF")),
            not_found_response());
  EXPECT_EQ(ask_listener(port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), not_found_response());
  EXPECT_EQ(ask_listener(port, "get /anmelden HTTP/1.1\r\n\r\n"), "");
  runtime->run_pending();
  // Refused requests open nothing, and the listener keeps waiting for the valid one.
  EXPECT_TRUE(view_operations().empty());
  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

TEST_F(LoopbackListenerTest, silent_client_is_closed_after_the_receive_time_out) {
  std::optional<LoopbackClient> silent = LoopbackClient::connect(port);
  ASSERT_TRUE(silent);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(silent->read_to_end(), "");
  // The listener closes the silent client only after its 2000 ms receive time-out; 1900 ms allows
  // for timer slack.
  EXPECT_GE(std::chrono::steady_clock::now() - began, 1900ms);
  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

TEST_F(LoopbackListenerTest, request_line_in_two_pieces_is_judged_on_the_first) {
  std::optional<LoopbackClient> cut_in_path = LoopbackClient::connect(port);
  ASSERT_TRUE(cut_in_path);
  // A first piece that already shows "GET " and part of the path is judged without waiting for
  // more, here as a 404.
  cut_in_path->send("GET /anmel");
  EXPECT_EQ(cut_in_path->read_to_end(), not_found_response());

  std::optional<LoopbackClient> cut_in_method = LoopbackClient::connect(port);
  ASSERT_TRUE(cut_in_method);
  // "GE" alone is judged as not GET, so the connection is closed without an answer.
  cut_in_method->send("GE");
  EXPECT_EQ(cut_in_method->read_to_end(), "");

  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
}

TEST_F(LoopbackListenerTest, requests_with_9_kb_of_headers_get_their_answer_without_a_reset) {
  // Large cookies for 127.0.0.1 make a request longer than the one receive reads; the rest must
  // not turn the close into a reset, which browsers show instead of the page.
  const std::string cookie = "Cookie: big=" + std::string(9 * 1024, 'c') + "\r\n\r\n";
  EXPECT_EQ(ask_listener(port, "GET /favicon.ico HTTP/1.1\r\n" + cookie), not_found_response());
  EXPECT_EQ(ask_listener(port, "GET /anmelden?token=" + kToken + "&nonce=" + kNonce +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cookie),
            confirmation_response());
  wait_for_end();
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

TEST_F(LoopbackListenerTest, second_valid_callback_finds_the_port_closed) {
  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
  // Once the listener has ended its socket is closed, so a second callback cannot even connect.
  EXPECT_EQ(ask_listener(port, valid_request()), std::nullopt);
  EXPECT_EQ(view_operations(), kMagicLinkOpened);
}

TEST_F(LoopbackListenerTest, removed_instance_gets_the_page_and_nothing_opens) {
  // The view is closed before the callback arrives. The listener still answers with the page, but
  // nothing navigates, main is not focused, and the port is closed afterwards.
  ASSERT_TRUE(fw::close_webview(*fw::webview_by_label(handle(), kViewLabel)));
  runtime->run_pending();
  ASSERT_FALSE(fw::webview_by_label(handle(), kViewLabel));

  EXPECT_EQ(ask_listener(port, valid_request()), confirmation_response());
  wait_for_end();
  EXPECT_TRUE(view_operations().empty());
  EXPECT_FALSE(runtime->window("main")->focused);
  EXPECT_EQ(ask_listener(port, valid_request()), std::nullopt);
}

}  // namespace
}  // namespace brindlemoor
