#pragma once

// Where the runtime's web-process extension lives. Internal to the GTK runtime; any thread.

#include <string>

#include "platform/framework/error.h"

namespace fw::gtk {

// The folder that holds the extension file: the one installed beside the running program (its
// install layout, relative to the program's own folder), else the one the build made. Error
// (Refused) naming both when neither holds the file.
[[nodiscard]] Result<std::string> web_process_folder();

}  // namespace fw::gtk
