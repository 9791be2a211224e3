#pragma once

// Update checks that stand in for the program's (shell/src/updater/update_check.h) in the
// application library's tests, so that no test reaches an update server: every call is recorded
// with the application and the thread it ran on. The periodic check records its start and then
// sleeps for good, as the real one never returns.
//
// Threading: any thread.

#include <thread>
#include <vector>

#include "platform/framework/app.h"
#include "shell/src/updater/update_check.h"

namespace brindlemoor::test_support {

enum class UpdateCheckKind { Periodic, Manual };

struct UpdateCheckCall {
  UpdateCheckKind kind;
  std::thread::id thread;
};

// The recording checks, for assemble_application.
UpdateChecks recording_update_checks();

// The checks started for this application so far, in the order they began.
std::vector<UpdateCheckCall> update_checks_of(const fw::ApplicationHandle& app);

// While held, a manual check waits after it has been recorded until it is let go, so that a test
// sees checks that run at the same time (and threads that are all alive at once).
void hold_manual_checks();
void release_manual_checks();

// Drops the record (and the application handles it keeps, which let no two applications of one
// test program be mistaken for each other).
void forget_update_checks();

}  // namespace brindlemoor::test_support
