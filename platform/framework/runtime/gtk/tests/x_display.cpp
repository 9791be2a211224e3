/*
 * Reads a window's 32-bit property values over the given Xlib connection into a vector, and frees
 * Xlib's buffer before returning.
 */
#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {

std::vector<unsigned long> window_property_values(Display* display, Window window, const char* name,
                                                  Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Reads at most the first 64 values without deleting the property, and any values beyond them
  // are not fetched. A property of another type leaves actual unequal to type, so the result is
  // empty.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                         &actual, &format, &count, &left, &data) != Success ||
      data == nullptr) {
    return {};
  }
  std::vector<unsigned long> values;
  // Xlib hands 32-bit values over as longs.
  if (actual == type && format == 32) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.assign(longs, longs + count);
  }
  XFree(data);
  return values;
}

}  // namespace fw::gtk::testing
