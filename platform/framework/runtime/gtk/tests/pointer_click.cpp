#include "platform/framework/runtime/gtk/tests/pointer_click.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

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

// The first child of `window`, topmost first, for which `pick` gives a window other than 0; 0 when
// there is none.
template <class Pick>
Window first_child(Display* display, Window window, Pick pick) {
  Window ignored = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &ignored, &ignored, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = count; i > 0 && found == 0; --i) found = pick(children[i - 1]);
  if (children != nullptr) XFree(children);
  return found;
}

// Depth first below `window`; 0 when none has the title.
Window find_window(Display* display, Window window, std::string_view title) {
  if (has_title(display, window, title)) return window;
  return first_child(display, window,
                     [&](Window child) { return find_window(display, child, title); });
}

// The child of the root window that holds `window` (the window itself, or a frame around it).
Window top_level_of(Display* display, Window window) {
  while (true) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) return window;
    window = parent;
  }
}

// The viewable child of the root window that is topmost at the screen point; 0 when none is.
Window topmost_at(Display* display, Window root, int x, int y) {
  return first_child(display, root, [&](Window child) -> Window {
    XWindowAttributes a;
    bool shows_point = XGetWindowAttributes(display, child, &a) != 0 && a.map_state == IsViewable &&
                       x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
    return shows_point ? child : 0;
  });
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
  // A window that goes away (a closed viewer, say) may still cover the point for a moment, and so
  // may the tooltip of what the pointer rested on before, until the pointer leaves it.
  XTestFakeMotionEvent(display, -1, screen_x, screen_y, CurrentTime);
  XSync(display, False);
  Window top_level = top_level_of(display, window);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (topmost_at(display, root, screen_x, screen_y) != top_level) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  KeyCode held = 0;
  if (modifier == ClickModifier::Ctrl) held = XKeysymToKeycode(display, XK_Control_L);
  if (modifier == ClickModifier::Shift) held = XKeysymToKeycode(display, XK_Shift_L);
  auto number = static_cast<unsigned int>(button);
  if (held != 0) XTestFakeKeyEvent(display, held, True, CurrentTime);
  XTestFakeButtonEvent(display, number, True, CurrentTime);
  XTestFakeButtonEvent(display, number, False, CurrentTime);
  if (held != 0) XTestFakeKeyEvent(display, held, False, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace fw::gtk::testing
