#pragma once

// The update checks: periodic (5 seconds after start, then 21600 seconds after each check has
// ended) and manual (from the menu). Both run on threads of their own, never on the event loop;
// checks are not serialised, each has its own dialogs, but only one accepted update is prepared
// at a time.

#include <chrono>
#include <functional>

#include "platform/base/monotonic_clock.h"
#include "platform/framework/app.h"

namespace brindlemoor {

// The environment variable that names another manifest endpoint (any valid UTF-8 text, the empty
// one included).
inline constexpr const char* kUpdateEndpointVariable = "BRINDLEMOOR_UPDATE_URL";

// The body of a thread that checks for updates for the application.
using UpdateCheck = std::function<void(fw::ApplicationHandle)>;

// The checks that the application starts: the periodic thread's body (it never returns) and the
// body of each manual check's thread. The application takes them as values, so that its tests
// put in checks of their own that reach no server.
struct UpdateChecks {
  UpdateCheck periodic;
  UpdateCheck manual;
};

// The program's checks: periodic_update_check and manual_update_check.
[[nodiscard]] UpdateChecks program_update_checks();

// Body of the periodic thread; never returns.
[[noreturn]] void periodic_update_check(fw::ApplicationHandle app);
// Body of one manual-check thread: one interactive check, then the thread ends.
void manual_update_check(fw::ApplicationHandle app);

// The periodic rhythm: waits 5 seconds, runs `check`, and after each check has ended waits 21600
// seconds and runs it again, forever, pausing through `clock`. Leaves only through an exception
// thrown by `check` or by the clock.
[[noreturn]] void run_periodic_checks(base::MonotonicClock& clock,
                                      const std::function<void()>& check);

// One check against the manifest endpoint: writes the diagnostic line to standard error, then
// reports to the user. `interactive` (a check the user asked for) also reports no update and a
// failed check; an offered update is asked about in both modes, and a failed update is reported
// in both. An accepted update is downloaded, verified and installed, and then the process ends
// (exit code 0) without returning here. Blocks the calling thread while dialogs are open.
//
// Two things are never offered. An update for a program that the installer could not replace
// where it runs (the package manager's, or not this user's to replace) is told instead, as
// coming through the package management (package_notice.h). And while an accepted update is
// being prepared, no check runs: a check from the menu says so ("Das Update auf Version … wird
// schon vorbereitet."), the periodic one waits for its next turn; an update accepted in a
// second question meanwhile gets the same answer (update_slot.h).
void check_for_updates(const fw::ApplicationHandle& app, bool interactive);

}  // namespace brindlemoor
