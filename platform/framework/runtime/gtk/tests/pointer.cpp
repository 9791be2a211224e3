#include "platform/framework/runtime/gtk/tests/pointer.h"

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {
namespace {

bool is_tooltip(Display* display, Window window) {
  const Atom tooltip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
  for (unsigned long type :
       window_property_values(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
    if (type == tooltip) return true;
  }
  return false;
}

// Whether the topmost window at the screen point is a tooltip, which a press there would reach
// instead of the window beneath.
bool tooltip_at(int x, int y) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  Window root = DefaultRootWindow(display);
  Window ignored = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &ignored, &ignored, &children, &count) == 0) return false;
  bool tooltip = false;
  for (unsigned int i = count; i > 0; --i) {  // topmost first
    XWindowAttributes a;
    if (XGetWindowAttributes(display, children[i - 1], &a) == 0 || a.map_state != IsViewable ||
        x < a.x || x >= a.x + a.width || y < a.y || y >= a.y + a.height) {
      continue;
    }
    tooltip = is_tooltip(display, children[i - 1]);
    break;
  }
  if (children != nullptr) XFree(children);
  return tooltip;
}

}  // namespace

void move_pointer(int x, int y) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
}

void click(int x, int y, Button button) {
  move_pointer(x, y);
  // GTK shows the tooltip of what the pointer rests on beside the pointer, where the next click
  // may well land. A user's pointer leaves what it rested on first, and GTK hides the tooltip on
  // that; the press waits until it has gone, as the user's eye would.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (tooltip_at(x, y) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  auto number = static_cast<unsigned int>(button);
  XTestFakeButtonEvent(display, number, True, CurrentTime);
  XTestFakeButtonEvent(display, number, False, CurrentTime);
  XSync(display, False);
}

}  // namespace fw::gtk::testing
