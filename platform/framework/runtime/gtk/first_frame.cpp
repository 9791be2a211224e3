// A window's first frame comes before its pages' loads.
//
// A new window is shown at once, and the web views made for it start loading once its first frame
// has been drawn: the menu bar, the client area's background and the places of the web views are
// on the screen before the engine's work for the pages, whose first process start holds the loop
// for tens of milliseconds. The pages wait no longer than that frame: their loads start right
// after it, the remote pages' first (they depend on the network and take longest; a page of the
// application's own comes from memory). A window that is not drawn in time (one the window manager
// keeps off the screen, say) holds its pages back no longer than kFirstFrameWait.

#include <chrono>
#include <vector>

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk {

namespace {

constexpr std::chrono::milliseconds kFirstFrameWait{100};

gboolean start_loads(gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  window.first_frame_source = 0;
  window.runtime->start_waiting_loads(window);
  return G_SOURCE_REMOVE;
}

void on_after_paint(GdkFrameClock*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  // Right after this frame, outside the frame clock's own dispatch.
  if (window.first_frame_source != 0) g_source_remove(window.first_frame_source);
  window.first_frame_source = g_idle_add_full(G_PRIORITY_HIGH, start_loads, &window, nullptr);
}

}  // namespace

void GtkRuntime::await_first_frame(NativeWindow& window) {
  window.frame_clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.window));
  if (window.frame_clock == nullptr) {  // not realised: nothing will be drawn to wait for
    window.first_frame_drawn = true;
    return;
  }
  g_object_ref(window.frame_clock);
  g_signal_connect(window.frame_clock, "after-paint", G_CALLBACK(on_after_paint), &window);
  window.first_frame_source =
      g_timeout_add(static_cast<guint>(kFirstFrameWait.count()), start_loads, &window);
}

void GtkRuntime::stop_awaiting_first_frame(NativeWindow& window) {
  if (window.first_frame_source != 0) g_source_remove(window.first_frame_source);
  window.first_frame_source = 0;
  if (window.frame_clock != nullptr) {
    g_signal_handlers_disconnect_by_func(window.frame_clock,
                                         reinterpret_cast<gpointer>(on_after_paint), &window);
    g_object_unref(window.frame_clock);
    window.frame_clock = nullptr;
  }
}

void GtkRuntime::load_when_drawn(NativeWebview& webview, std::string address) {
  NativeWindow* window = find_window(webview.window);
  if (window != nullptr && !window->first_frame_drawn) {
    webview.waiting_load = std::move(address);
    return;
  }
  webview.waiting_load.reset();
  webkit_web_view_load_uri(webview.view, address.c_str());
}

void GtkRuntime::start_waiting_loads(NativeWindow& window) {
  stop_awaiting_first_frame(window);
  window.first_frame_drawn = true;
  // The frame's drawing leaves for the display before the engine holds the loop.
  gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window.window)));
  std::vector<WebviewId> waiting;
  for (bool local : {false, true}) {
    for (auto& [id, webview] : webviews_) {
      if (webview->window == window.id && webview->local == local && webview->waiting_load) {
        waiting.push_back(id);
      }
    }
  }
  // Looked up one by one: a load may reach the host, which may close web views.
  for (WebviewId id : waiting) {
    NativeWebview* webview = find_webview(id);
    if (webview == nullptr || !webview->waiting_load) continue;
    std::string address = std::move(*webview->waiting_load);
    webview->waiting_load.reset();
    webkit_web_view_load_uri(webview->view, address.c_str());
  }
}

}  // namespace fw::gtk
