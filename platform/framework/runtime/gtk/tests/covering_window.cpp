/*
 * Creates a one-colour X window on the test's own display connection, raises it and gives it the
 * input focus, and destroys it in the destructor. Both steps hold the shared display mutex and end
 * with XSync, so the server has acted before the call returns.
 */
#include "platform/framework/runtime/gtk/tests/covering_window.h"

#include <mutex>

#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {

CoveringWindow::CoveringWindow(const ScreenBox& box, Rgb colour) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  // Without a display no window is made, and window_ stays 0, so the destructor returns at once.
  if (display == nullptr) return;
  // A 24-bit true-colour screen (the tests' Xvfb) takes the colour as its pixel value.
  unsigned long pixel = (static_cast<unsigned long>(colour.r) << 16) |
                        (static_cast<unsigned long>(colour.g) << 8) | colour.b;
  window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), box.x, box.y,
                                static_cast<unsigned int>(box.width),
                                static_cast<unsigned int>(box.height), 0, pixel, pixel);
  XMapRaised(display, window_);
  XSync(display, False);
  XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
}

CoveringWindow::~CoveringWindow() {
  if (window_ == 0) return;
  std::lock_guard lock(test_display_mutex());
  XDestroyWindow(test_display(), window_);
  XSync(test_display(), False);
}

}  // namespace fw::gtk::testing
