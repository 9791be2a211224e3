#pragma once

// The end of the program when its display goes away (the X server ended, or its connection
// broke). Nothing can be shown any more, so the program ends at once with status 1, as the
// toolkit would; but it says why, in one line on standard error, instead of ending without a word.
// Internal to the GTK runtime; the main thread, after the display is open.

#include <string>

namespace fw::gtk {

// From now on, a lost connection to the default display (X11) writes "<prefix>the connection to
// the display <name> was lost; the program ends" and ends the process with status 1. Nothing on a
// display of another kind.
void say_when_the_display_is_lost(const std::string& prefix);

}  // namespace fw::gtk
