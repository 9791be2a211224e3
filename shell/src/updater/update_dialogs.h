#pragma once

// The update checks' dialogs: shown through the event loop, owned by the window "main" when it
// exists, and awaited by the checking thread.
//
// Threading: both block the calling thread until the user has answered; call them from an update
// thread, never from the event loop's thread (the dialog could never be shown).

#include <string>

#include "platform/framework/app.h"
#include "platform/framework/dialog.h"

namespace brindlemoor {

// Shows the text with the title "Brindlemoor", the kind and one OK button; returns when the
// dialog has been closed.
void show_message(const fw::ApplicationHandle& app, std::string text, fw::MessageKind kind);

// Gives the dialog the window "main" as owner (none when that window does not exist), shows it
// and waits for the answer: true only for the accepting button (or the only OK button); false
// for any other way of closing, and when the dialog could not be shown at all.
bool show_dialog_and_wait(const fw::ApplicationHandle& app, fw::MessageDialog dialog);

}  // namespace brindlemoor
