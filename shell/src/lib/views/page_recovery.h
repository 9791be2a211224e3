#pragma once

// What the program does when the process behind one of its pages ends (a crash, or the engine
// ending it for its memory): the web view loads its page again by itself, so that the user never
// faces an empty area that no click brings back. A page whose process ends again soon after such a
// restart would most likely end the same way once more, so it is not restarted in a loop: the web
// view then shows a short notice with a link that loads the page again.
//
// Threading: the handlers run on the event-loop thread, where the framework calls them.

#include <chrono>

#include "platform/base/monotonic_clock.h"
#include "platform/framework/app.h"
#include "platform/framework/webview.h"

namespace brindlemoor {

// A process that ends less than this after its web view's last restart gets the notice.
inline constexpr std::chrono::seconds kQuickRepeat{10};

// The notice, in the program's language.
fw::PageNotice crashed_page_notice();

// The handler for one web view (instance views and viewer windows); it keeps that web view's last
// restart.
fw::PageProcessHandler recover_page(base::MonotonicClock& clock = base::system_monotonic_clock());

// The handler for the rail: as recover_page, after the popup has been taken for closed and the
// views laid out again, since the page that opened it is gone (a rail left over the whole window
// would cover the instance view, and its form could no longer be opened).
fw::PageProcessHandler recover_rail(const fw::ApplicationHandle& app,
                                    base::MonotonicClock& clock = base::system_monotonic_clock());

}  // namespace brindlemoor
