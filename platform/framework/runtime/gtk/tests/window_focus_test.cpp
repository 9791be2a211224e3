// Giving a window the focus on X11, as a window manager with focus-stealing prevention sees the
// request: it grants the focus only to a request that carries a time newer than the user's last
// action elsewhere (a click in the browser, say).

#include <chrono>
#include <optional>

#include <gtk/gtk.h>
#include <poll.h>

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/tests/runtime_fixture.h"

// Last: Xlib's macros (None, Bool, …) would break the test framework's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace fw::gtk::testing {
namespace {

// Just enough of a window manager for GDK to send its focus requests as _NET_ACTIVE_WINDOW
// messages to the root window, where this connection reads them. Windows stay unmanaged.
class FocusRequestWatcher {
 public:
  FocusRequestWatcher() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    root_ = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display_, check_, PropertyChangeMask);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    const Atom supporting = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
    for (Window on : {root_, check_}) {
      XChangeProperty(display_, on, supporting, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&check_), 1);
    }
    XChangeProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTED", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&active_window_), 1);
    XSync(display_, False);
  }
  ~FocusRequestWatcher() {
    if (display_ == nullptr) return;
    // The root window's properties outlive this connection; later tests must find no manager.
    XDeleteProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
    XDeleteProperty(display_, root_, XInternAtom(display_, "_NET_SUPPORTED", False));
    XDestroyWindow(display_, check_);
    XCloseDisplay(display_);
  }
  FocusRequestWatcher(const FocusRequestWatcher&) = delete;
  FocusRequestWatcher& operator=(const FocusRequestWatcher&) = delete;

  bool ready() const { return display_ != nullptr; }

  // The X server's time now, from the stamp of a property change.
  Time server_time() {
    XChangeProperty(display_, check_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, check_, PropertyChangeMask, &event);
    return event.xproperty.time;
  }

  // The time stamp of the next focus request for `window`; nothing within 10 seconds.
  std::optional<Time> next_request_time(Window window) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == active_window_ &&
            event.xclient.window == window) {
          return static_cast<Time>(event.xclient.data.l[1]);
        }
      }
      pollfd ready{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&ready, 1, 100);
    }
    return std::nullopt;
  }

 private:
  Display* display_;
  Window root_ = 0;
  Window check_ = 0;
  Atom active_window_ = 0;
};

class WindowFocusTest : public RuntimeTest {
 protected:
  // GDK looks for a window manager once and then only every 15 seconds: it must be there first.
  void SetUp() override {
    watcher.emplace();
    ASSERT_TRUE(watcher->ready()) << "no display";
    RuntimeTest::SetUp();
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    watcher.reset();
  }
  std::optional<FocusRequestWatcher> watcher;
};

TEST_F(WindowFocusTest, focus_request_carries_the_x_servers_time_of_the_request) {
  const WindowId id = open_window();
  const Window xid = on_loop([&] {
    GtkWindow* window = static_cast<GtkRuntime&>(*runtime).find_window(id)->window;
    return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)));
  });
  ASSERT_NE(xid, 0u);

  const Time before = watcher->server_time();
  ASSERT_TRUE(on_loop([&] { return runtime->focus_window(id).has_value(); }));
  const std::optional<Time> stamped = watcher->next_request_time(xid);
  ASSERT_TRUE(stamped) << "no focus request reached the window manager";
  // Neither "now, whatever the manager thinks" (0) nor the time of an older event.
  EXPECT_NE(*stamped, static_cast<Time>(CurrentTime));
  EXPECT_GE(*stamped, before);
}

}  // namespace
}  // namespace fw::gtk::testing
