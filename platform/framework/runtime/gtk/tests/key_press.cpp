#include "platform/framework/runtime/gtk/tests/key_press.h"

#include <mutex>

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

}  // namespace

void type_ctrl_key(unsigned long keysym) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  Display* display = test_display();
  KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  KeyCode key = XKeysymToKeycode(display, keysym);
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XFlush(display);
}

}  // namespace fw::gtk::testing
