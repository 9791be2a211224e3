#pragma once

// Another program's window for real-window tests: a plain X window of one colour laid over part of
// the screen, stacked on top and holding the input focus, as a window the user switched to would.
// Any thread but the loop thread (it uses the test's own X connection).

#include "platform/framework/runtime/gtk/tests/window_probe.h"

namespace fw::gtk::testing {

class CoveringWindow {
 public:
  // Shows the window over `box` and gives it the input focus; returns once the server has done so.
  CoveringWindow(const ScreenBox& box, Rgb colour);
  ~CoveringWindow();
  CoveringWindow(const CoveringWindow&) = delete;
  CoveringWindow& operator=(const CoveringWindow&) = delete;

 private:
  unsigned long window_ = 0;
};

}  // namespace fw::gtk::testing
