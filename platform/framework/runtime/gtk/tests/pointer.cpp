#include "platform/framework/runtime/gtk/tests/pointer.h"

#include <X11/extensions/XTest.h>

#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {

void move_pointer(int x, int y) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

void click(int x, int y, Button button) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  auto number = static_cast<unsigned int>(button);
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, number, True, CurrentTime);
  XTestFakeButtonEvent(display, number, False, CurrentTime);
  XSync(display, False);
}

}  // namespace fw::gtk::testing
