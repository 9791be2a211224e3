#pragma once

// start_login_handoff (login_handoff.h) with the opening of its listening socket in the caller's
// hands, so that tests can make that step fail. The program uses start_login_handoff, which
// listens on 127.0.0.1 at a port the system chooses.

#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/base/result.h"
#include "platform/framework/app.h"
#include "platform/url/url.h"
#include "shell/src/lib/signin/callback_socket.h"
#include "shell/src/lib/signin/pending_handoffs.h"

namespace brindlemoor {

using OpenCallbackListener =
    std::function<base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code>()>;

// The hand-off on the socket that `open_listener` returns. Same contract as start_login_handoff:
// event-loop thread, nothing reported; a target that the opener would refuse (a scheme other than
// http, https, mailto, tel) is dropped before `open_listener` is called; an error from
// `open_listener`, or a socket whose port cannot be read (it is closed), ends the hand-off before
// any thread or browser.
void start_login_handoff_on(const fw::ApplicationHandle& app, std::string_view view_label,
                            const url::Url& target, PendingHandoffs& pending,
                            const OpenCallbackListener& open_listener,
                            std::function<void()> show_view = {});

}  // namespace brindlemoor
