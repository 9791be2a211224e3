/*
 * Lists the root window's direct children over the test's own X connection, under its lock. It
 * keeps the viewable children whose _NET_WM_PID names the process and takes the one with the
 * largest area. That window is raised and given the input focus, and its box on the screen is
 * returned.
 */
#include "platform/framework/runtime/gtk/tests/process_window.h"

#include <mutex>

#include <X11/Xatom.h>

#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {

namespace {

// The process id recorded on the window; nothing without one.
std::optional<pid_t> process_of(Display* display, Window window) {
  // Interned once, on the first call's display.
  static const Atom kPid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // At most one 32-bit item is read. A property of another type, format or length leaves the
  // result empty.
  if (XGetWindowProperty(display, window, kPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &left, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::optional<pid_t> pid;
  if (type == XA_CARDINAL && format == 32 && count == 1) {
    // Xlib returns format-32 property data as an array of long, so the value is read as unsigned
    // long.
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  XFree(data);
  return pid;
}

}  // namespace

std::optional<ScreenBox> bring_forward_window_of(pid_t pid) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  if (display == nullptr) return std::nullopt;
  Window root = DefaultRootWindow(display);
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return std::nullopt;
  Window best = None;
  ScreenBox best_box;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
        attributes.map_state != IsViewable || process_of(display, children[i]) != pid) {
      continue;
    }
    // The comparison is strict, so on equal areas the first window found, the lowest in stacking
    // order, is kept.
    if (attributes.width * attributes.height > best_box.width * best_box.height) {
      best = children[i];
      best_box = {attributes.x, attributes.y, attributes.width, attributes.height};
    }
  }
  if (children != nullptr) XFree(children);
  if (best == None) return std::nullopt;
  XRaiseWindow(display, best);
  XSetInputFocus(display, best, RevertToPointerRoot, CurrentTime);
  // Waits until the server has carried out the raise and the focus change before the box is
  // returned.
  XSync(display, False);
  return best_box;
}

}  // namespace fw::gtk::testing
