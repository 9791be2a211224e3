// The hand-off from the instance view to the browser: listener first, then the browser with the
// port and the nonce; the browser's callback comes back into the instance view.

#include "shell/src/lib/signin/login_handoff.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/signin/callback_response.h"
#include "shell/src/lib/signin/login_handoff_start.h"
#include "shell/src/lib/signin/tcp_socket.h"
#include "shell/src/lib/signin/tests/fake_sockets.h"
#include "shell/src/lib/signin/tests/loopback_client.h"
#include "shell/src/lib/signin/tests/signin_app.h"

namespace brindlemoor {
namespace {

using namespace test_support;

// 64 'c' characters; the callback carries this token, and the magic link must contain it
// unchanged.
const std::string kToken(64, 'c');

// What the browser was asked to open, split into the address it was given and the two pairs that
// the hand-off added.
struct OpenedAddress {
  std::string given;  // without "app_port" and "app_nonce"
  std::uint16_t port = 0;
  std::string nonce;
};

// Takes the port as the text between "app_port=" (9 characters) and "&app_nonce=" (11 characters),
// and the nonce as exactly the 32 characters after that; returns nothing when either marker is
// missing.
std::optional<OpenedAddress> read_opened(const std::string& opened) {
  const std::size_t port_at = opened.find("app_port=");
  const std::size_t nonce_at = opened.find("&app_nonce=");
  if (port_at == std::string::npos || nonce_at == std::string::npos) return std::nullopt;
  OpenedAddress out;
  std::size_t end = nonce_at + 11 + 32;
  out.given = opened.substr(0, port_at) + opened.substr(end);
  // std::stoi throws if the port text is not a number; the result is narrowed to 16 bits.
  out.port =
      static_cast<std::uint16_t>(std::stoi(opened.substr(port_at + 9, nonce_at - port_at - 9)));
  out.nonce = opened.substr(nonce_at + 11, 32);
  return out;
}

// SetUp starts the headless application, so handle() and runtime are ready in every test.
class LoginHandoffTest : public SigninApp {
 protected:
  void SetUp() override { start(); }

  // Hands off `target` and reads what the browser got.
  std::optional<OpenedAddress> hand_off(std::string_view target) {
    // The count taken before the call requires exactly one new open, even when earlier hand-offs
    // in the same test already opened addresses.
    const std::size_t before = runtime->opened_uris().size();
    start_login_handoff(handle(), kViewLabel, parse_url(target), pending);
    const std::vector<std::string> opened = runtime->opened_uris();
    if (opened.size() != before + 1) {
      ADD_FAILURE() << "the browser was not asked to open " << target;
      return std::nullopt;
    }
    return read_opened(opened.back());
  }

  // One PendingHandoffs per test, shared by every hand-off the test starts.
  PendingHandoffs pending;

  // The callback a site would send, answered; then the listener is gone.
  void call_back(const OpenedAddress& opened) {
    // ask_listener yields nothing on a refused connection, and that also fails this comparison.
    EXPECT_EQ(ask_listener(opened.port, callback_request(kToken, opened.nonce)),
              confirmation_response());
    // After answering, the listener's port must start refusing connections within 5 s.
    EXPECT_TRUE(port_closes(opened.port));
  }
};

TEST_F(LoginHandoffTest, browser_gets_port_and_nonce_and_the_callback_loads_the_magic_link) {
  const auto opened = hand_off("https://h/api/auth/google/start.php?redirect=x");
  ASSERT_TRUE(opened);
  // The target is kept exactly, with "&app_port=" and then "&app_nonce=" appended in that order.
  EXPECT_EQ(runtime->opened_uris().back(),
            "https://h/api/auth/google/start.php?redirect=x&app_port=" +
                std::to_string(opened->port) + "&app_nonce=" + opened->nonce);
  // The nonce may contain only lowercase hexadecimal digits.
  EXPECT_EQ(opened->nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Nothing touches the views before the callback arrives.
  EXPECT_TRUE(view_operations().empty());

  call_back(*opened);
  // Two operations in this order: the instance view loads the magic link on the start address's
  // origin, then the window "main" is focused.
  EXPECT_EQ(wait_for_view_operations(2),
            (std::vector<std::string>{
                "navigate_webview inst-a https://h/magic.php?token=" + kToken + "&app=1",
                "focus_window main"}));
}

TEST_F(LoginHandoffTest, magic_link_takes_the_origin_of_the_start_address) {
  struct Row {
    const char* name;
    const char* target;
    const char* origin;
  };
  const std::vector<Row> rows = {
      {"plain_scheme_from_a_secure_instance", "http://h/api/auth/google/start.php", "http://h"},
      {"other_port", "https://h:8443/api/auth/google/start.php", "https://h:8443"},
  };
  for (const Row& row : rows) {
    // Clearing the log makes wait_for_view_operations(2).front() this row's navigation and not the
    // previous row's.
    runtime->clear_log();
    const auto opened = hand_off(row.target);
    ASSERT_TRUE(opened) << row.name;
    call_back(*opened);
    EXPECT_EQ(wait_for_view_operations(2).front(), "navigate_webview inst-a " +
                                                       std::string(row.origin) +
                                                       "/magic.php?token=" + kToken + "&app=1")
        << row.name;
  }
}

TEST_F(LoginHandoffTest, two_hand_offs_listen_apart_with_their_own_nonces) {
  const auto first = hand_off("https://h/api/auth/google/start.php");
  const auto second = hand_off("https://h/api/auth/google/start.php");
  ASSERT_TRUE(first && second);
  // Each hand-off gets its own listener, with its own port and nonce.
  EXPECT_NE(first->port, second->port);
  EXPECT_NE(first->nonce, second->nonce);
  // Each listener knows only its own nonce.
  EXPECT_EQ(ask_listener(first->port, callback_request(kToken, second->nonce)),
            not_found_response());
  // The callbacks are answered in the reverse order of the hand-offs, and the first listener still
  // answers after refusing the wrong nonce.
  call_back(*second);
  call_back(*first);
  // Each callback adds a navigation and a focus, so two hand-offs give four operations.
  EXPECT_EQ(wait_for_view_operations(4).size(), 4u);
}

TEST_F(LoginHandoffTest, browser_that_cannot_be_started_leaves_the_listener_waiting) {
  // Opening the URI fails from here on; opened_uris records only successful opens, so it stays
  // empty.
  runtime->fail(fw::headless::Operation::OpenUri);
  start_login_handoff(handle(), kViewLabel, parse_url("https://h/api/auth/google/start.php"),
                      pending);
  EXPECT_TRUE(runtime->opened_uris().empty());
  // The refused address is in the runtime's log all the same.
  std::optional<OpenedAddress> opened;
  for (const std::string& entry : runtime->log()) {
    // "open_uri " is 9 characters; the last matching entry wins.
    if (entry.starts_with("open_uri ")) opened = read_opened(entry.substr(9));
  }
  ASSERT_TRUE(opened);
  call_back(*opened);
  // The listener set up before the failed open still answers the callback and loads the link.
  EXPECT_EQ(wait_for_view_operations(2).size(), 2u);
}

TEST_F(LoginHandoffTest, listener_that_cannot_be_opened_leaves_the_browser_closed) {
  start_login_handoff_on(
      handle(), kViewLabel, parse_url("https://h/api/auth/google/start.php"), pending,
      []() -> base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code> {
        // The listener factory fails, so neither an open nor an attempt at one may appear in the
        // log.
        return base::unexpected(std::make_error_code(std::errc::address_not_available));
      });
  EXPECT_TRUE(runtime->opened_uris().empty());
  EXPECT_TRUE(runtime->log().empty());
}

// Start addresses with ftp, file and the program's own scheme are turned away before the listener
// factory is called.
TEST_F(LoginHandoffTest, start_address_that_the_opener_refuses_gets_no_listener) {
  for (const char* target :
       {"ftp://h/api/auth/google/start.php", "file:///api/auth/google/start.php",
        "brindlemoor://h/api/auth/google/start.php"}) {
    bool listened = false;
    start_login_handoff_on(
        handle(), kViewLabel, parse_url(target), pending,
        [&]() -> base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code> {
          listened = true;
          // Port 0 lets the system choose a free port, which is used only if the factory is
          // called.
          return tcp_listen("127.0.0.1", 0);
        });
    EXPECT_FALSE(listened) << target;
  }
  EXPECT_TRUE(runtime->log().empty());
}

// The fake listener cannot report its port; its journal must show only that it was closed, and no
// browser open may follow.
TEST_F(LoginHandoffTest, unreadable_port_closes_the_socket_and_leaves_the_browser_closed) {
  FakeClock clock;
  Journal journal = std::make_shared<std::vector<std::string>>();
  start_login_handoff_on(
      handle(), kViewLabel, parse_url("https://h/api/auth/google/start.php"), pending,
      [&]() -> base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code> {
        auto listener = std::make_unique<FakeListener>(clock, journal);
        listener->refuse_port();
        return std::unique_ptr<CallbackListenerSocket>(std::move(listener));
      });
  EXPECT_EQ(*journal, std::vector<std::string>{"close listener"});
  EXPECT_TRUE(runtime->opened_uris().empty());
}

}  // namespace
}  // namespace brindlemoor
