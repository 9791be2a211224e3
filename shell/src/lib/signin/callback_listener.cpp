// The listener loop of a sign-in hand-off.

#include "shell/src/lib/signin/callback_listener.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/signin/callback_request.h"
#include "shell/src/lib/signin/callback_response.h"
#include "shell/src/lib/signin/magic_link.h"

namespace brindlemoor {
namespace {

constexpr std::chrono::seconds kListenerLife{300};
constexpr std::chrono::milliseconds kIdlePause{100};
constexpr std::chrono::milliseconds kReceiveTimeout{2000};
constexpr std::size_t kReceiveBufferSize = 4096;
constexpr std::size_t kDrainLimit = 64 * 1024;
constexpr std::chrono::milliseconds kDrainTime{1000};

// NOTE: Closing a socket that still holds unread bytes sends a reset instead of an orderly end,
// and a browser may then show its error instead of the answer: a request with large cookies is
// longer than the one receive. So after an answer the sending side ends (the browser reads the
// end of the page) and what the browser sent beyond the receive is read and dropped until it
// closes its side, for at most 64 KiB or 1 second.
void drain_after_answer(CallbackConnection& connection, base::MonotonicClock& clock) {
  (void)connection.shutdown_sending();
  const base::MonotonicClock::TimePoint deadline = clock.now() + kDrainTime;
  std::array<char, kReceiveBufferSize> buffer{};
  std::size_t drained = 0;
  while (drained < kDrainLimit) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now());
    if (left <= std::chrono::milliseconds::zero()) break;
    // Without its time-out a receive could wait for ever.
    if (!connection.set_receive_timeout(left)) break;
    const std::size_t wanted = std::min(buffer.size(), kDrainLimit - drained);
    auto received = connection.receive(std::span(buffer.data(), wanted));
    if (!received || *received == 0) break;
    drained += *received;
  }
}

// Answers one connection and leaves it to be closed by the caller. The token of a valid
// callback, or nothing when the listener goes on.
std::optional<std::string> answer_connection(CallbackConnection& connection,
                                             std::string_view expected_nonce,
                                             base::MonotonicClock& clock) {
  // 1. Wait for the request, but not for ever; a connection that refuses either still gets its
  //    one receive.
  (void)connection.set_blocking();
  (void)connection.set_receive_timeout(kReceiveTimeout);
  // 2. One receive: the request is judged on what it returns and nothing more is read.
  std::array<char, kReceiveBufferSize> buffer{};
  auto received = connection.receive(buffer);
  if (!received || *received == 0) return std::nullopt;
  // 3. Judge it and answer; a failed write changes nothing.
  CallbackJudgement judgement =
      judge_callback_request(std::string_view(buffer.data(), *received), expected_nonce);
  switch (judgement.verdict) {
    case CallbackVerdict::Close:
      return std::nullopt;
    case CallbackVerdict::NotFound:
      (void)connection.send_all(not_found_response());
      drain_after_answer(connection, clock);
      return std::nullopt;
    case CallbackVerdict::Accepted:
      (void)connection.send_all(confirmation_response());
      drain_after_answer(connection, clock);
      return std::move(judgement.token);
  }
  return std::nullopt;
}

// Loads the magic link in the instance web view, shows that view and brings the main window
// forward.
void open_magic_link(const LoginHandoff& handoff, std::string_view token) {
  // 1. The instance may have been removed meanwhile; the link of an opaque origin does not parse.
  const std::optional<fw::WebviewRef> webview =
      fw::webview_by_label(handoff.app_handle, handoff.view_label);
  const std::optional<url::Url> link = magic_link(handoff.origin, token);
  if (!webview || !link) return;
  // 2. The navigation first, then the view shown (the user may have switched to another instance
  //    meanwhile, and a raised window showing that one would hide the result), then the focus;
  //    no failure matters to the listener.
  (void)fw::navigate_webview(*webview, *link);
  if (handoff.show_view) (void)fw::run_on_event_loop(handoff.app_handle, handoff.show_view);
  if (const auto main = fw::window_by_label(handoff.app_handle, "main")) {
    (void)fw::focus_window(*main);
  }
}

}  // namespace

void login_callback_listener(LoginHandoff handoff) {
  run_callback_listener(std::move(handoff), base::system_monotonic_clock());
}

void run_callback_listener(LoginHandoff handoff, base::MonotonicClock& clock) {
  CallbackListenerSocket& listener = *handoff.listener;
  // 1. Poll instead of waiting in accept, so that the deadline is seen; a refused switch is
  //    ignored.
  (void)listener.set_non_blocking();
  // 2. The deadline is looked at only between connections.
  const base::MonotonicClock::TimePoint deadline = clock.now() + kListenerLife;
  while (clock.now() < deadline) {
    auto accepted = listener.accept();
    if (!accepted) {
      // 3. Nothing waiting: pause. Any other failure ends the listener without a retry.
      if (accepted.error() != AcceptError::WouldBlock) break;
      clock.sleep(kIdlePause);
      continue;
    }
    // 4. The connection is closed before the magic link is opened; after anything but a valid
    //    callback the next connection is taken at once.
    std::optional<std::string> token;
    {
      const std::unique_ptr<CallbackConnection> connection = std::move(accepted).value();
      token = answer_connection(*connection, handoff.expected_nonce, clock);
    }
    if (token) {
      open_magic_link(handoff, *token);
      break;
    }
  }
  // 5. Returning destroys the record: the listening socket closes and later callbacks of this
  //    hand-off find no listener.
}

}  // namespace brindlemoor
