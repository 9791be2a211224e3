#pragma once

// Real key presses for real-window tests: the X server's test extension types the keys, so they
// arrive as device events at the window that has the input focus, exactly as a user's would.
// Any thread (the test's own X connection is used under a lock).

namespace fw::gtk::testing {

// Presses and releases the key symbol with Ctrl held.
void type_ctrl_key(unsigned long keysym);

}  // namespace fw::gtk::testing
