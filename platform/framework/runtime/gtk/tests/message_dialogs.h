#pragma once

// The message dialogs that the runtime shows, found among the process's windows for real-window
// tests. Loop thread only.

#include <vector>

#include <gtk/gtk.h>

namespace fw::gtk::testing {

// The visible message dialogs, the newest last.
std::vector<GtkWindow*> open_message_dialogs();
// The newest visible message dialog; null when none is open.
GtkWindow* newest_message_dialog();

}  // namespace fw::gtk::testing
