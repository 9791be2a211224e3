#pragma once

// The hand-off of the service's sign-in through an external identity provider to the system
// browser: recognising the sign-in start of an instance's own site, and starting a one-shot
// loopback listener that takes the browser's callback.

#include <functional>
#include <string_view>

#include "platform/framework/app.h"
#include "platform/url/url.h"
#include "shell/src/lib/signin/pending_handoffs.h"

namespace brindlemoor {

// True when `target` is the sign-in start page of the instance's own site. Pure; any thread.
bool is_login_start(const url::Url& instance, const url::Url& target);

// Opens the loopback listener, starts its thread and opens the start address, with the listener's
// port and a fresh nonce added, in the default browser; an address that the opener would not
// open gets no listener and no browser. The hand-off pends in `pending` under the view's label
// while its listener waits. Once the callback has loaded the magic link in the web view,
// `show_view` runs on the event-loop thread (LoginHandoff::show_view). Runs on the event-loop
// thread; reports nothing (every failure is handled inside).
void start_login_handoff(const fw::ApplicationHandle& app, std::string_view view_label,
                         const url::Url& target, PendingHandoffs& pending,
                         std::function<void()> show_view = {});

}  // namespace brindlemoor
