// Handing the sign-in start to the default browser with a loopback listener for its callback.

#include "shell/src/lib/signin/login_handoff.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/base/thread.h"
#include "platform/framework/opener.h"
#include "shell/src/lib/signin/browser_address.h"
#include "shell/src/lib/signin/callback_listener.h"
#include "shell/src/lib/signin/login_handoff_record.h"
#include "shell/src/lib/signin/login_handoff_start.h"
#include "shell/src/lib/signin/magic_link.h"
#include "shell/src/lib/signin/nonce.h"
#include "shell/src/lib/signin/tcp_socket.h"

namespace brindlemoor {

void start_login_handoff(const fw::ApplicationHandle& app, std::string_view view_label,
                         const url::Url& target, PendingHandoffs& pending,
                         std::function<void()> show_view) {
  start_login_handoff_on(
      app, view_label, target, pending, [] { return tcp_listen("127.0.0.1", 0); },
      std::move(show_view));
}

void start_login_handoff_on(const fw::ApplicationHandle& app, std::string_view view_label,
                            const url::Url& target, PendingHandoffs& pending,
                            const OpenCallbackListener& open_listener,
                            std::function<void()> show_view) {
  // NOTE: An address that the opener refuses would never reach the browser, and its listener
  //       would wait 300 seconds for nothing: no hand-off for it at all.
  if (!fw::is_openable_address(target)) return;
  // 1. Listen first: without a listener there is nothing to call back, and no browser opens.
  auto listener = open_listener();
  if (!listener) return;
  // 2. The port tells the site where to call back; the socket closes when this returns early.
  const auto port = (*listener)->local_port();
  if (!port) return;
  // 3.-5. The nonce, the browser's address and the origin the magic link will use (the start
  //       address's own, not the instance's).
  std::string nonce = make_nonce();
  const url::Url address = browser_address(target, *port, nonce);
  std::string origin = handoff_origin(target);
  // 6.-7. The thread owns everything it uses. std::function needs a copyable body, so the record
  //       travels in a shared pointer that only the thread reads; when the thread cannot be
  //       started the record is dropped with the body and the socket closes before the panic
  //       ends this thread. The thread also holds the hand-off's mark in `pending`, so that the
  //       hand-off counts as waiting while it listens.
  auto handoff = std::make_shared<LoginHandoff>(
      LoginHandoff{fw::clone_app_handle(app), std::move(listener).value(), std::move(nonce),
                   std::string(view_label), std::move(origin), std::move(show_view)});
  base::spawn_detached([handoff, waiting = pending.mark(view_label)] {
    login_callback_listener(std::move(*handoff));
  });
  // 8. The listener is running before the browser is asked; a browser that does not start
  //    leaves it waiting until its deadline.
  (void)fw::open_url_in_browser(fw::opener_state(app), address.href());
}

}  // namespace brindlemoor
