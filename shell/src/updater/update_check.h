#pragma once

// The update checks: periodic (5 seconds after start, then 21600 seconds after each check has
// ended) and manual (from the menu). Both run on threads of their own, never on the event loop;
// checks are not serialised, each has its own dialogs.

#include "platform/framework/app.h"

namespace brindlemoor {

// The environment variable that names another manifest endpoint (any valid UTF-8 text, the empty
// one included).
inline constexpr const char* kUpdateEndpointVariable = "BRINDLEMOOR_UPDATE_URL";

// Body of the periodic thread; never returns.
[[noreturn]] void periodic_update_check(fw::ApplicationHandle app);
// Body of one manual-check thread: one interactive check, then the thread ends.
void manual_update_check(fw::ApplicationHandle app);

// One check against the manifest endpoint: writes the diagnostic line to standard error, then
// reports to the user. `interactive` (a check the user asked for) also reports no update and a
// failed check; an offered update is asked about in both modes, and a failed update is reported
// in both. An accepted update is downloaded, verified and installed, and then the process ends
// (exit code 0) without returning here. Blocks the calling thread while dialogs are open.
void check_for_updates(const fw::ApplicationHandle& app, bool interactive);

}  // namespace brindlemoor
