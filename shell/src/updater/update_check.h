#pragma once

// The update checks: periodic (5 seconds after start, then 21600 seconds after each check has
// ended) and manual (from the menu). Both run on threads of their own, never on the event loop.

#include "platform/framework/app.h"

namespace brindlemoor {

// Body of the periodic thread; never returns.
[[noreturn]] void periodic_update_check(fw::ApplicationHandle app);
// Body of one manual-check thread: one interactive check, then the thread ends.
void manual_update_check(fw::ApplicationHandle app);
// One check against the manifest endpoint; `interactive` reports every outcome to the user.
void check_for_updates(const fw::ApplicationHandle& app, bool interactive);

}  // namespace brindlemoor
