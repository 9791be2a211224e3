#pragma once

// Real mouse clicks for real-window tests: the X server's test extension moves the pointer and
// presses a button, so the click arrives at whatever window shows at that point, exactly as a
// user's would. Any thread (the test's own X connection is used under a lock).

#include <string_view>

#include "platform/framework/runtime/gtk/tests/pointer.h"

namespace fw::gtk::testing {

enum class ClickModifier { None, Ctrl, Shift };

// Clicks at (x, y) of the client area of the mapped top-level window titled `title` (the first
// one found), with the modifier key held when asked, once no other window covers that point (the
// pointer is there first, so that a tooltip of what it rested on goes). False when no such window
// is mapped, or when another one still covers the point after 5 s.
bool click_in_window(std::string_view title, int x, int y,
                     ClickModifier modifier = ClickModifier::None, Button button = Button::Left);

}  // namespace fw::gtk::testing
