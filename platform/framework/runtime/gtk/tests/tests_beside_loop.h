#pragma once

// For test programs whose tests drive one running application: the application owns the main
// thread and its loop, and the tests run on a thread of their own beside it.

#include <filesystem>

#include "platform/framework/app.h"
#include "platform/framework/context.h"

namespace fw::gtk::testing {

// Starts the tests that the command line selects on a thread of their own and returns; when they
// end, the application exits with their result (0 when all passed, else 1). That thread has ended,
// its thread-local storage freed (GoogleTest keeps a thread's traces there), before the exit is
// asked for, so that the leak check at the program's end never races with the end of that thread.
void start_tests_beside_loop(const ApplicationHandle& app);

// Builds the application and runs it on the calling (main) thread. The setup hook runs `setup`;
// when that succeeds, the tests that the command line selects start on a thread of their own, and
// when they end the application exits with their result. Call after ::testing::InitGoogleTest.
// Returns only when the application cannot be built: 1, after a line on standard error. A failing
// `setup` ends the process as any failing setup hook does.
//
// Runs inside a scratch folder (scratch_folder.h): a main that has not entered one before is run
// again inside one, and `folder`, which it made outside, is removed at the end.
int run_tests_beside_loop(AppBuilder builder, Context context, SetupHook setup,
                          std::filesystem::path folder);

}  // namespace fw::gtk::testing
