#pragma once

// The program's application entry: assembles the framework application, has the application
// context built on a start-up thread with an 8 MiB stack, builds the application and hands the
// calling (main) thread to the event loop for the rest of the process's life.

#include <functional>
#include <memory>

#include "platform/framework/app.h"
#include "platform/framework/context.h"
#include "platform/framework/runtime.h"
#include "shell/src/updater/update_check.h"

namespace brindlemoor {

using ContextBuilder = std::function<fw::Context()>;

// The application's builder on the runtime: the opener, dialog and updater plugins in this
// order, AppState in its default form, invoke_dispatch, the setup hook and handle_menu_command,
// which start `checks`. run_application builds and runs it with the program's checks; tests
// build it on the headless runtime with checks of their own.
[[nodiscard]] fw::AppBuilder assemble_application(std::shared_ptr<fw::Runtime> runtime,
                                                  UpdateChecks checks = program_update_checks());

// Never returns. Exit code 101 when the start-up thread panics (after the line "the generated
// application context panicked on creation"), or through a panic: "unable to create thread with
// 8MiB stack: …" when the thread cannot be made, "Brindlemoor konnte nicht gestartet werden: …"
// (the error's debug text) when building the application fails.
[[noreturn]] void run_application(std::shared_ptr<fw::Runtime> runtime,
                                  ContextBuilder build_context);

}  // namespace brindlemoor
