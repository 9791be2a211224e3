#pragma once

// The shell's warnings that nothing waits for: a failure the user must learn of (a change that was
// not saved, a download that broke off).

#include <string>

#include "platform/framework/app.h"

namespace brindlemoor {

// Shows the text in a warning dialog titled "Brindlemoor" with one OK button, owned by the window
// "main" when it exists, and returns at once; the dialog goes with its button. The dialog facility
// must be registered. Any thread (the dialog is shown by way of the event loop).
void show_warning(const fw::ApplicationHandle& app, std::string text);

}  // namespace brindlemoor
