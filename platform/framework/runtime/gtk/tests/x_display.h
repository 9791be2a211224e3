#pragma once

// The test's own connection to the X server, shared by the key and pointer helpers so that their
// fake events reach the server in the order the test sent them. Internal to these helpers.

#include <mutex>
#include <vector>

#include <X11/Xlib.h>

namespace fw::gtk::testing {

// Opened on first use and kept for the life of the process; null without a display.
Display* test_display();
// Held while events are sent on the test's connection.
std::mutex& test_display_mutex();

// The values of the window's property `name` when it has the type and 32-bit values (atoms,
// cardinals); empty when it has none such.
std::vector<unsigned long> window_property_values(Display* display, Window window, const char* name,
                                                  Atom type);

}  // namespace fw::gtk::testing
