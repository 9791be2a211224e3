#pragma once

// The one-shot loopback listener of a sign-in hand-off: for at most 300 seconds it answers the
// browser's requests one connection at a time, takes the first valid callback, loads the site's
// magic link with its token in the instance web view, has that view shown (the hand-off's
// show_view, on the event loop), gives the window "main" the focus and ends.
// Nothing is ever shown or logged; every failure ends a connection or the listener quietly. After
// an answer the connection ends in order (the sending side first, then what the browser still
// sends is read and dropped: at most 64 KiB or 1 second), so that the browser sees the page and
// not a reset.
//
// Threading: runs on the hand-off's own detached thread; the web-view and window operations it
// issues are posted to the event loop. It shares nothing with anybody.

#include "platform/base/monotonic_clock.h"
#include "shell/src/lib/signin/login_handoff_record.h"

namespace brindlemoor {

// The thread body, on the system's monotonic clock. Returns when the listener has ended; the
// listening socket is closed by then.
void login_callback_listener(LoginHandoff handoff);

// The same on the given clock (which must outlive the call).
void run_callback_listener(LoginHandoff handoff, base::MonotonicClock& clock);

}  // namespace brindlemoor
