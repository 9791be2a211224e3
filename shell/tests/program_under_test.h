#pragma once

// The whole program under test, in this process: its own application entry on the real GTK
// runtime with its compiled-in pages, the event loop on the main thread and the tests on a thread
// of their own, as the framework's own end-to-end tests run.
//
// Start-up situations: the program starts once per process, so each test runs in a process of its
// own (CTest does so; a bare run of the test program starts one child process per test). The
// test's suite names the situation it starts from: before the program starts, the test program's
// preparation writes the store folder for that suite (a first start writes nothing).
//
// Folders: each test runs in a scratch folder of its own (scratch_folder.h), which goes once the
// program and the engine's helper processes have ended; HOME, the XDG folders and
// BRINDLEMOOR_CONFIG_DIR point into it. The update endpoint is set to the empty text, so no check
// ever leaves the machine.
//
// The system's default handler: the tests stand in for it, so that nothing ever opens outside the
// program; what the program handed to it is kept (opened_in_browser).
//
// Session bus: the program runs without one (a copy on a bus would hand over to any other copy
// there, a test's or the user's), unless the suite asks for a private bus of its own, which lives
// as long as the program.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/app.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"

namespace brindlemoor::testing {

// Writes the start-up situation of the suite into the store folder (which does not exist yet).
using StartPreparation =
    std::function<void(const std::string& suite, const std::filesystem::path& config_dir)>;
// Whether the suite's program runs on a private session bus.
using SessionBusChoice = std::function<bool(const std::string& suite)>;
// Changes the options of the real runtime that the suite's program runs on, which come with the
// tests' stand-in for the system's default handler (a lower memory limit for its web processes, or
// the system's own handler instead of the stand-in, for instance).
using RuntimeAdjustment =
    std::function<void(const std::string& suite, fw::GtkRuntimeOptions& options)>;

// The test program's main: runs the selected test against the program and exits with its result.
// Never returns when one test is selected (the program ends the process).
int run_program_tests(int argc, char** argv, StartPreparation prepare,
                      SessionBusChoice on_session_bus, RuntimeAdjustment adjust_runtime);

// The running program's application; valid while a test runs.
const fw::ApplicationHandle& program();
// The addresses the program handed to the system's default handler so far, in order. Any thread.
std::vector<std::string> opened_in_browser();
// The store folder the program was started with (BRINDLEMOOR_CONFIG_DIR).
const std::filesystem::path& config_dir();
// A folder in the build tree for what a failed test leaves for a person to look at (pictures of
// the window); kept after the run.
std::filesystem::path keep_folder();

}  // namespace brindlemoor::testing
