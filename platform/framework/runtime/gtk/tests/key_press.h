#pragma once

// Real key presses for real-window tests: the X server's test extension types the keys, so they
// arrive as device events at the window that has the input focus, exactly as a user's would.
// Any thread (the test's own X connection is used under a lock). Each call returns once the server
// has taken the events.

#include <string_view>

namespace fw::gtk::testing {

// Presses and releases the key symbol with Ctrl held. For printable ASCII the key symbol is the
// character itself ('r', '1', '[').
void type_ctrl_key(unsigned long keysym);
// The same with Shift held as well.
void type_ctrl_shift_key(unsigned long keysym);

enum class Key { Enter, Escape, Tab, Backspace, Up, Down, Menu, F10 };
void press_key(Key key);
// The same with Shift held (Shift+Tab, Shift+F10).
void press_shift_key(Key key);

// Types printable ASCII text key by key, with Shift where the keyboard map wants it.
void type_text(std::string_view text);

}  // namespace fw::gtk::testing
