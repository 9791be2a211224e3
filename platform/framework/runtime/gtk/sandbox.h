#pragma once

// Whether the engine's web-process sandbox can start here. The engine runs every web process in
// bubblewrap when its sandbox is on, and ends this process when bubblewrap cannot start one; so
// the runtime asks first. Internal to the GTK runtime; call before the first web process.

#include <optional>
#include <string>

namespace fw::gtk {

// Nothing when bubblewrap starts a program in the namespaces that the engine asks of it (process
// ids, host name, network) and the engine's D-Bus proxy can be given the session bus; else the
// reason, on one line.
std::optional<std::string> sandbox_failure();

}  // namespace fw::gtk
