#pragma once

// Real pointer input for real-window tests: the X server's test extension moves the pointer and
// presses its buttons, so the events arrive at whatever window is under the pointer, exactly as a
// user's would. Screen pixels; any thread. Each call returns once the server has taken the events.

namespace fw::gtk::testing {

enum class Button { Left = 1, Middle = 2, Right = 3 };

void move_pointer(int x, int y);
// Moves the pointer to (x, y), then presses and releases the button there, once no tooltip covers
// that point (one that showed where the pointer rested before goes as the pointer leaves; after
// 10 s the press goes where it goes).
void click(int x, int y, Button button = Button::Left);

}  // namespace fw::gtk::testing
