#include "platform/framework/runtime/gtk/tests/pointer_click.h"

#include <mutex>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fw::gtk::testing {
namespace {

// A connection of the test's own, so that the loop thread's connection is never shared.
Display* test_display() {
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

bool has_title(Display* display, Window window, std::string_view title) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return false;
  bool same = title == name;
  XFree(name);
  if (!same) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Depth first below `window`; 0 when none has the title.
Window find_window(Display* display, Window window, std::string_view title) {
  if (has_title(display, window, title)) return window;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = count; i > 0 && found == 0; --i) {  // topmost first
    found = find_window(display, children[i - 1], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

bool click_in_window(std::string_view title, int x, int y, ClickModifier modifier, Button button) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  Display* display = test_display();
  if (display == nullptr) return false;
  Window root = DefaultRootWindow(display);
  Window window = find_window(display, root, title);
  if (window == 0) return false;
  int screen_x = 0;
  int screen_y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, root, x, y, &screen_x, &screen_y, &child);
  KeyCode held = 0;
  if (modifier == ClickModifier::Ctrl) held = XKeysymToKeycode(display, XK_Control_L);
  if (modifier == ClickModifier::Shift) held = XKeysymToKeycode(display, XK_Shift_L);
  auto number = static_cast<unsigned int>(button);
  XTestFakeMotionEvent(display, -1, screen_x, screen_y, CurrentTime);
  if (held != 0) XTestFakeKeyEvent(display, held, True, CurrentTime);
  XTestFakeButtonEvent(display, number, True, CurrentTime);
  XTestFakeButtonEvent(display, number, False, CurrentTime);
  if (held != 0) XTestFakeKeyEvent(display, held, False, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace fw::gtk::testing
