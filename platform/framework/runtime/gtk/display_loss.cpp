#include "platform/framework/runtime/gtk/display_loss.h"

#include <gtk/gtk.h>
#include <unistd.h>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

namespace fw::gtk {

namespace {

// Written at once, with nothing allocated: the process may be in any state when the connection
// breaks.
std::string& line() {
  static std::string text;
  return text;
}

#ifdef GDK_WINDOWING_X11
int on_connection_lost(Display*) {
  const std::string& text = line();
  (void)!::write(STDERR_FILENO, text.data(), text.size());
  // As the toolkit's own handler does: the process's exit handlers would talk to the display.
  ::_exit(1);
}
#endif

}  // namespace

void say_when_the_display_is_lost(const std::string& prefix) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return;
  line() = prefix + "the connection to the display " + gdk_display_get_name(display) +
           " was lost; the program ends\n";
  XSetIOErrorHandler(&on_connection_lost);
#else
  (void)prefix;
#endif
}

}  // namespace fw::gtk
