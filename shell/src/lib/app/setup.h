#pragma once

// The setup hook: runs once on the event-loop thread when the loop is ready, before any page
// command or menu event. Menus, the stored instances, the main window "main" with the rail web
// view, the window's event handler, one synchronisation, and the periodic update thread.

#include "platform/framework/app.h"
#include "platform/framework/window.h"
#include "shell/src/updater/update_check.h"

namespace brindlemoor {

// The exit code of a start that finds its store folder kept by another running program (one that
// did not answer on the session bus, or runs in another session): it says so in one line on
// standard error and ends without reading or writing the store and without a window. 75 is the
// system's code for a temporary failure: the start can be tried again once the other has ended.
inline constexpr int kExitAlreadyRunning = 75;

// Returns the first error of creating a menu object, the window or the rail web view; the
// framework then ends the program with its setup failure message. `periodic_check` is the body of
// the periodic update thread.
fw::Result<void> setup(fw::ApplicationHandle& app, const UpdateCheck& periodic_check);

// The event handler of window "main": lays the views out again after a resize or a change of
// scale factor or of the user's text size; every other event passes without effect.
void handle_main_window_event(const fw::ApplicationHandle& app, const fw::WindowEvent& event);

}  // namespace brindlemoor
