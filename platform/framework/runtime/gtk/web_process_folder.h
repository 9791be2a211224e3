#pragma once

// Where the runtime's web-process extension lives. Internal to the GTK runtime; any thread.

#include <string>

#include "platform/framework/error.h"

namespace fw::gtk {

// The folder that holds the extension file: the build's own for a program that lies in the build
// tree, else the one installed beside the program (by the install layout, relative to the
// program's folder). Error (Refused) naming the file when it is not there.
[[nodiscard]] Result<std::string> web_process_folder();

}  // namespace fw::gtk
