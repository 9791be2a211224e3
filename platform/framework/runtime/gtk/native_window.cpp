// Native windows: a GtkWindow holding the menu bar above the client area, a GtkLayout whose
// requested size does not follow its children, so wide web views never stop the user from
// shrinking the window.

#include <cmath>

#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/menu_bar.h"
#include "platform/framework/runtime/gtk/window_keys.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace fw::gtk {

namespace {

Error window_not_found() { return Error{ErrorKind::WindowNotFound, "window not found"}; }

int logical_pixels(double value) { return static_cast<int>(std::lround(std::max(value, 0.0))); }

PhysicalSize physical_size(const NativeWindow& window) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(window.client), &allocation);
  auto scale = static_cast<std::uint32_t>(gtk_widget_get_scale_factor(GTK_WIDGET(window.window)));
  return {static_cast<std::uint32_t>(std::max(allocation.width, 0)) * scale,
          static_cast<std::uint32_t>(std::max(allocation.height, 0)) * scale};
}

double scale_of(const NativeWindow& window) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window.window));
}

// The time a focus request carries. A window manager that prevents focus stealing grants the focus
// only to a request newer than the user's last action in another window; without a time GTK sends
// that of the user's last event in this program (or none), and the manager then only marks the
// window as wanting attention. On X11 the server's current time is the time of the request. On
// Wayland no time counts: a compositor that enforces activation raises a window only with a token,
// either one a launcher handed over (present_with_launch_tokens) or, without one, the token GDK
// asks for with this program's own last input, which it grants only when the user was last here
// (after a sign-in in the browser it is not); otherwise the window is only marked as wanting
// attention, and no program can do more.
guint32 focus_request_time(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native != nullptr && GDK_IS_X11_WINDOW(native)) return gdk_x11_get_server_time(native);
#endif
  return GDK_CURRENT_TIME;
}

// The engine enlarges every page by the screen's font resolution over the standard 96 dpi: GTK
// takes that resolution from the desktop's font setting (its large text), times GDK_DPI_SCALE.
double text_scale_of(const NativeWindow& window) {
  double dpi = gdk_screen_get_resolution(window.screen);
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

void send_window_event(NativeWindow& window, WindowEvent event) {
  window.runtime->call_host_void(
      [&](RuntimeHost& host) { host.on_window_event(window.id, event); });
}

// The client area got a new allocation: children that fill it follow, and a changed size is
// reported. Both happen after the allocation pass, since they queue a new one.
gboolean after_client_allocation(gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  window.relayout_source = 0;
  window.runtime->place_webviews(window);
  PhysicalSize size = physical_size(window);
  if (size == window.last_size) return G_SOURCE_REMOVE;
  window.last_size = size;
  send_window_event(
      window, {.kind = WindowEvent::Kind::Resized, .size = size, .scale_factor = scale_of(window)});
  return G_SOURCE_REMOVE;
}

void on_client_allocated(GtkWidget*, GdkRectangle*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  if (window.relayout_source != 0) return;
  // Before GTK's next frame (GDK_PRIORITY_REDRAW), after the current allocation pass.
  window.relayout_source =
      g_idle_add_full(G_PRIORITY_HIGH_IDLE + 10, after_client_allocation, &window, nullptr);
}

void on_scale_factor(GObject*, GParamSpec*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  window.last_size = physical_size(window);
  send_window_event(window, {.kind = WindowEvent::Kind::ScaleFactorChanged,
                             .size = window.last_size,
                             .scale_factor = scale_of(window)});
}

void on_text_scale(GObject*, GParamSpec*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  send_window_event(window, {.kind = WindowEvent::Kind::TextScaleChanged,
                             .size = window.last_size,
                             .scale_factor = scale_of(window)});
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  std::pair<int, int> position{event->x, event->y};
  if (window.last_position && *window.last_position != position) {
    send_window_event(window, {.kind = WindowEvent::Kind::Moved, .size = window.last_size});
  }
  window.last_position = position;
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  send_window_event(*static_cast<NativeWindow*>(data),
                    {.kind = WindowEvent::Kind::Focused, .focused = true});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  send_window_event(*static_cast<NativeWindow*>(data),
                    {.kind = WindowEvent::Kind::Focused, .focused = false});
  return FALSE;
}

// Keys go to the focused web view first (window_keys.h).
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) {
  return static_cast<NativeWindow*>(data)->keys->key_pressed(event);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  send_window_event(window, {.kind = WindowEvent::Kind::CloseRequested, .size = window.last_size});
  return FALSE;  // a close is never prevented: GTK destroys the window
}

// Files dropped on the client area outside a web view that takes drops itself.
void on_drop_received(GtkWidget*, GdkDragContext* context, int, int, GtkSelectionData*, guint,
                      guint time, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  gtk_drag_finish(context, TRUE, FALSE, time);
  send_window_event(window, {.kind = WindowEvent::Kind::DragDrop, .size = window.last_size});
}

// The client area in the window's own colour (0xRRGGBB in the handler's data), beneath its web
// views: drawn before them, wherever the frame redraws.
gboolean draw_background(GtkWidget*, cairo_t* cr, gpointer data) {
  auto rgb = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data));
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
  cairo_paint(cr);
  return FALSE;  // the web views follow
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  window.runtime->forget_window(window);
}

}  // namespace

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4) {
    return nullptr;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                     static_cast<int>(image.height));
  if (pixbuf == nullptr) return nullptr;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  std::size_t row_bytes = std::size_t{image.width} * 4;
  for (std::size_t row = 0; row < image.height; ++row) {
    std::copy_n(image.rgba.data() + row * row_bytes, row_bytes, pixels + row * stride);
  }
  return pixbuf;
}

Result<void> GtkRuntime::create_window(WindowId id, const WindowSpec& description) {
  if (windows_.contains(id)) return base::unexpected(Error{ErrorKind::Refused, "window id taken"});
  auto owned = std::make_unique<NativeWindow>();
  NativeWindow& window = *owned;
  window.runtime = this;
  window.id = id;
  window.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  window.keys = std::make_shared<WindowKeys>(*this, window.window);
  gtk_window_set_title(window.window, description.title.c_str());
  window.accelerators = gtk_accel_group_new();
  gtk_window_add_accel_group(window.window, window.accelerators);
  g_object_unref(window.accelerators);  // the window holds it

  window.column = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.column));
  if (description.menu) {
    window.menu_bar = build_menu_bar(window, *description.menu);
    gtk_box_pack_start(window.column, window.menu_bar, FALSE, FALSE, 0);
  }
  window.client = GTK_LAYOUT(gtk_layout_new(nullptr, nullptr));
  gtk_box_pack_start(window.column, GTK_WIDGET(window.client), TRUE, TRUE, 0);

  // The minimum inner size is the client area's request; the menu bar comes on top of it. The
  // default size is the inner size plus the menu bar's height.
  gtk_widget_set_size_request(
      GTK_WIDGET(window.client),
      description.min_inner_width ? logical_pixels(*description.min_inner_width) : -1,
      description.min_inner_height ? logical_pixels(*description.min_inner_height) : -1);
  if (description.icon) {
    if (GdkPixbuf* icon = pixbuf_of(*description.icon)) {
      gtk_window_set_icon(window.window, icon);
      g_object_unref(icon);
    }
  }
  // Until the first allocation the client area is reported at the size asked for.
  double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window));
  window.last_size = {
      static_cast<std::uint32_t>(logical_pixels(description.inner_size.width) * scale),
      static_cast<std::uint32_t>(logical_pixels(description.inner_size.height) * scale)};

  // The framework's own drop handling: web views that keep it leave their drops to the client
  // area (see create_webview); those without it keep the engine's, which hands them to the page.
  static const GtkTargetEntry kFiles[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_dest_set(GTK_WIDGET(window.client), GTK_DEST_DEFAULT_ALL, kFiles, 1, GDK_ACTION_COPY);
  g_signal_connect(window.client, "drag-data-received", G_CALLBACK(on_drop_received), &window);
  g_signal_connect(window.client, "size-allocate", G_CALLBACK(on_client_allocated), &window);
  g_signal_connect(window.window, "notify::scale-factor", G_CALLBACK(on_scale_factor), &window);
  window.screen = gtk_widget_get_screen(GTK_WIDGET(window.window));
  g_signal_connect(window.screen, "notify::resolution", G_CALLBACK(on_text_scale), &window);
  g_signal_connect(window.window, "configure-event", G_CALLBACK(on_configure), &window);
  g_signal_connect(window.window, "focus-in-event", G_CALLBACK(on_focus_in), &window);
  g_signal_connect(window.window, "focus-out-event", G_CALLBACK(on_focus_out), &window);
  g_signal_connect(window.window, "key-press-event", G_CALLBACK(on_key_press), &window);
  g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete), &window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), &window);
  if (description.background) {
    g_signal_connect(window.client, "draw", G_CALLBACK(draw_background),
                     reinterpret_cast<gpointer>(std::uintptr_t{*description.background}));
  }
  windows_.emplace(id, std::move(owned));

  // The default size is the inner size plus the menu bar's height.
  int menu_height = 0;
  if (window.menu_bar != nullptr) {
    gtk_widget_show_all(window.menu_bar);
    gtk_widget_get_preferred_height(window.menu_bar, nullptr, &menu_height);
  }
  gtk_window_set_default_size(window.window, logical_pixels(description.inner_size.width),
                              logical_pixels(description.inner_size.height) + menu_height);
  // Shown at once; the web views made for it load once it has been drawn (first_frame.cpp).
  gtk_widget_show_all(GTK_WIDGET(window.window));
  await_first_frame(window);
  return {};
}

void GtkRuntime::forget_window(NativeWindow& window) {
  // Its web views go with it: they are forgotten first, then the window is reported destroyed.
  std::vector<WebviewId> held;
  for (auto& [id, webview] : webviews_) {
    if (webview->window == window.id) held.push_back(id);
  }
  for (WebviewId id : held) {
    end_page_process(*find_webview(id));
    webviews_.erase(id);
    call_host_void([&](RuntimeHost& host) { host.on_webview_destroyed(id); });
  }
  g_signal_handlers_disconnect_by_data(window.window, &window);
  g_signal_handlers_disconnect_by_data(window.client, &window);
  g_signal_handlers_disconnect_by_data(window.screen, &window);
  if (window.relayout_source != 0) g_source_remove(window.relayout_source);
  stop_awaiting_first_frame(window);
  WindowId id = window.id;
  PhysicalSize size = window.last_size;
  windows_.erase(id);  // `window` is gone from here on
  call_host_void([&](RuntimeHost& host) {
    host.on_window_event(id, {.kind = WindowEvent::Kind::Destroyed, .size = size});
  });
  call_host_void([&](RuntimeHost& host) { host.on_window_destroyed(id); });
}

void GtkRuntime::place_webviews(NativeWindow& window) {
  GtkAllocation client;
  gtk_widget_get_allocation(GTK_WIDGET(window.client), &client);
  for (auto& [id, webview] : webviews_) {
    if (webview->window != window.id || !webview->fills_window) continue;
    int width = 0;
    int height = 0;
    gtk_widget_get_size_request(GTK_WIDGET(webview->view), &width, &height);
    if (width != client.width || height != client.height) {
      gtk_widget_set_size_request(GTK_WIDGET(webview->view), client.width, client.height);
    }
  }
}

Result<PhysicalSize> GtkRuntime::window_inner_size(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  if (!gtk_widget_get_realized(GTK_WIDGET(window->client))) return window->last_size;
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(window->client), &allocation);
  // A realised client area that has not been allocated yet still reports GTK's 1 × 1.
  if (allocation.width <= 1 && allocation.height <= 1) return window->last_size;
  return physical_size(*window);
}

Result<double> GtkRuntime::window_scale_factor(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  return scale_of(*window);
}

Result<double> GtkRuntime::window_text_scale(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  return text_scale_of(*window);
}

Result<void> GtkRuntime::focus_window(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  gtk_window_present_with_time(window->window, focus_request_time(window->window));
  return {};
}

Result<void> GtkRuntime::close_window(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  if (window->closing) return {};
  window->closing = true;
  // As if the user closed it, after the caller's current message: the close request, then the
  // window and its web views go.
  post([this, id] {
    NativeWindow* closing = find_window(id);
    if (closing == nullptr) return;
    send_window_event(*closing,
                      {.kind = WindowEvent::Kind::CloseRequested, .size = closing->last_size});
    if (NativeWindow* still = find_window(id)) gtk_widget_destroy(GTK_WIDGET(still->window));
  });
  return {};
}

Result<void> GtkRuntime::set_window_menu(WindowId id, std::shared_ptr<const Menu> menu) {
  NativeWindow* window = find_window(id);
  if (window == nullptr) return base::unexpected(window_not_found());
  if (window->menu_bar != nullptr) gtk_widget_destroy(window->menu_bar);
  window->menu_bar = nullptr;
  if (menu) {
    window->menu_bar = build_menu_bar(*window, *menu);
    gtk_box_pack_start(window->column, window->menu_bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(window->column, window->menu_bar, 0);
    gtk_widget_show_all(window->menu_bar);
  }
  return {};
}

Result<void> GtkRuntime::prepare_menu(const MenuItem&) { return {}; }

}  // namespace fw::gtk
