// Web views: one WebKitWebView per framework web view, placed in its window's client area.

#include <cmath>

#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk {

namespace {

Error webview_not_found() { return Error{ErrorKind::WebviewNotFound, "webview not found"}; }

int logical_pixels(double value) { return static_cast<int>(std::lround(std::max(value, 0.0))); }

// The start scripts of one web view, in order, for every frame at document start.
WebKitUserContentManager* page_start_scripts(const std::vector<std::string>& scripts) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const std::string& source : scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

// The engine's software drawing copies its transparent pixels over what lies beneath instead of
// blending them. Drawn into a group first and that painted over, the web view leaves what lies
// beneath showing wherever its page is transparent (with the engine's compositing too).
gboolean draw_over_what_lies_beneath(GtkWidget* widget, cairo_t* cr, gpointer) {
  cairo_push_group(cr);
  GTK_WIDGET_GET_CLASS(widget)->draw(widget, cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  return TRUE;  // drawn: the engine's own handler has run inside the group
}

// Second half of redraw_webview: once the web view has had its narrowed allocation (the engine
// has its new size), it gets its width back, after the allocation pass, unless a size was set
// meanwhile.
void after_narrowed_allocation(GtkWidget* view, GdkRectangle* allocation, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(view, &width, &height);
  int narrowed = webview.redraw_width - 1;
  if (width == narrowed && allocation->width != narrowed) return;  // an allocation from before
  g_signal_handler_disconnect(view, webview.redraw_handler);
  webview.redraw_handler = 0;
  if (width != narrowed) return;
  webview.runtime->post([runtime = webview.runtime, id = webview.id, narrowed] {
    NativeWebview* still = runtime->find_webview(id);
    if (still == nullptr) return;
    GtkWidget* widget = GTK_WIDGET(still->view);
    int now = 0;
    int rows = 0;
    gtk_widget_get_size_request(widget, &now, &rows);
    if (now == narrowed) gtk_widget_set_size_request(widget, narrowed + 1, rows);
  });
}

void on_webview_destroy(GtkWidget*, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  webview.runtime->forget_webview(webview);
}

// The function body that calls the page API's event entry point with the arguments `event`,
// `payload` and `ids` (a dictionary of index → id, as GVariant arguments carry no arrays).
std::string dispatch_body() {
  std::string_view path = kPageEventDispatcher;
  std::string body = "let target = globalThis;\n";
  std::size_t dot = path.rfind('.');
  std::string_view owner = dot == std::string_view::npos ? "" : path.substr(0, dot);
  std::string_view member = dot == std::string_view::npos ? path : path.substr(dot + 1);
  while (!owner.empty()) {
    std::size_t next = owner.find('.');
    body += "target = target?.[\"" + std::string(owner.substr(0, next)) + "\"];\n";
    owner = next == std::string_view::npos ? "" : owner.substr(next + 1);
  }
  body += "const dispatch = target?.[\"" + std::string(member) + "\"];\n";
  body += "if (typeof dispatch !== \"function\") return null;\n";
  body += "dispatch.call(target, event, payload, Object.keys(ids).sort((a, b) => a - b)";
  body += ".map((key) => ids[key]));\nreturn null;\n";
  return body;
}

}  // namespace

Result<void> GtkRuntime::create_webview(WindowId window_id, WebviewId id,
                                        const WebviewSpec& description) {
  NativeWindow* window = find_window(window_id);
  if (window == nullptr)
    return base::unexpected(Error{ErrorKind::WindowNotFound, "window not found"});
  if (webviews_.contains(id) || id == 0) {
    return base::unexpected(Error{ErrorKind::Refused, "webview id taken"});
  }
  WebKitUserContentManager* scripts = page_start_scripts(description.page_start_scripts);
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "settings",
                                   settings_, "user-content-manager", scripts, nullptr));
  g_object_unref(scripts);
  g_object_set_data(G_OBJECT(view), kWebviewIdKey,
                    reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(id)));

  auto owned = std::make_unique<NativeWebview>();
  NativeWebview& webview = *owned;
  webview.runtime = this;
  webview.id = id;
  webview.window = window_id;
  webview.view = view;
  webview.local = description.local;
  webview.fills_window = description.fills_window;
  webview.native_drop_handler = description.native_drop_handler;
  webview.position = description.fills_window ? LogicalPosition{} : description.position;
  webview.size = description.size;
  webviews_.emplace(id, std::move(owned));

  connect_webview_signals(webview);
  if (description.transparent_background) {
    static const GdkRGBA kClear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &kClear);
    g_signal_connect(view, "draw", G_CALLBACK(draw_over_what_lies_beneath), nullptr);
  }
  g_signal_connect(view, "destroy", G_CALLBACK(on_webview_destroy), &webview);
  if (description.fills_window) {
    GtkAllocation client;
    gtk_widget_get_allocation(GTK_WIDGET(window->client), &client);
    bool allocated = gtk_widget_get_realized(GTK_WIDGET(window->client)) && client.width > 1;
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window->window));
    gtk_widget_set_size_request(
        GTK_WIDGET(view),
        allocated ? client.width : static_cast<int>(window->last_size.width / scale),
        allocated ? client.height : static_cast<int>(window->last_size.height / scale));
  } else {
    gtk_widget_set_size_request(GTK_WIDGET(view), logical_pixels(description.size.width),
                                logical_pixels(description.size.height));
  }
  gtk_layout_put(window->client, GTK_WIDGET(view), logical_pixels(webview.position.x),
                 logical_pixels(webview.position.y));
  if (description.native_drop_handler) {
    // The window takes drops (its client area reports them); the page sees none.
    gtk_drag_dest_unset(GTK_WIDGET(view));
  }
  gtk_widget_show(GTK_WIDGET(view));
  // The window's first web view takes the keyboard focus, as a browser's page does: without a focus
  // widget, keys typed into the window reach no page, though the page shows a focused field.
  if (gtk_window_get_focus(window->window) == nullptr) gtk_widget_grab_focus(GTK_WIDGET(view));
  load_when_drawn(webview, description.start_url);
  return {};
}

void GtkRuntime::forget_webview(NativeWebview& webview) {
  WebviewId id = webview.id;
  end_page_process(webview);
  webviews_.erase(id);  // `webview` is gone from here on
  call_host_void([&](RuntimeHost& host) { host.on_webview_destroyed(id); });
}

Result<void> GtkRuntime::set_webview_position(WebviewId id, LogicalPosition position) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  NativeWindow* window = find_window(webview->window);
  webview->position = position;
  gtk_layout_move(window->client, GTK_WIDGET(webview->view), logical_pixels(position.x),
                  logical_pixels(position.y));
  return {};
}

Result<void> GtkRuntime::set_webview_size(WebviewId id, LogicalSize size) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  webview->size = size;
  webview->fills_window = false;  // from now on the caller places it
  gtk_widget_set_size_request(GTK_WIDGET(webview->view), logical_pixels(size.width),
                              logical_pixels(size.height));
  return {};
}

Result<void> GtkRuntime::set_webview_visible(WebviewId id, bool visible) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  NativeWindow* window = find_window(webview->window);
  GtkWidget* view = GTK_WIDGET(webview->view);
  bool had_focus = window != nullptr && gtk_window_get_focus(window->window) == view;
  // A hidden web view stays in its window with its page, position and size.
  gtk_widget_set_visible(view, visible);
  if (window == nullptr) return {};
  // The keyboard focus stays with a page: hiding the focused web view leaves GTK's window without
  // a focus widget, and keys typed then would reach no page. A web view shown into such a window
  // takes the focus; otherwise a visible one does once the caller's layout is done, the one shown
  // last first (a switch from one page to another hides the one and shows the other, in any order).
  if (visible) window->last_shown = id;
  if (visible && gtk_window_get_focus(window->window) == nullptr) gtk_widget_grab_focus(view);
  if (had_focus && !visible) post([this, window_id = window->id] { refocus_window(window_id); });
  return {};
}

Result<void> GtkRuntime::raise_webview(WebviewId id) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  // Web views are siblings with windows of their own in the client area: the window's stacking
  // order decides which one draws on top and which one the pointer reaches. One that is not
  // realised yet gets its window on top of the others when it is.
  GtkWidget* view = GTK_WIDGET(webview->view);
  if (gtk_widget_get_realized(view) && gtk_widget_get_has_window(view)) {
    gdk_window_raise(gtk_widget_get_window(view));
  }
  return {};
}

// The engine blends each update of a page over its last drawing and starts from a clear one only
// when the web view gets a new size. So the web view is one pixel narrower for one allocation and
// then as wide as before: the engine draws the whole page afresh twice. A page with a transparent
// background shows what lies beneath in that last column meanwhile, as it does wherever it is
// transparent.
Result<void> GtkRuntime::redraw_webview(WebviewId id) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  GtkWidget* view = GTK_WIDGET(webview->view);
  int width = 0;
  int height = 0;
  gtk_widget_get_size_request(view, &width, &height);
  // Hidden, it draws nothing; a redraw already under way takes this one in.
  if (!gtk_widget_get_mapped(view) || width < 2 || webview->redraw_handler != 0) return {};
  webview->redraw_width = width;
  gtk_widget_set_size_request(view, width - 1, height);
  webview->redraw_handler =
      g_signal_connect_after(view, "size-allocate", G_CALLBACK(after_narrowed_allocation), webview);
  return {};
}

void GtkRuntime::refocus_window(WindowId id) {
  NativeWindow* window = find_window(id);
  if (window == nullptr || gtk_window_get_focus(window->window) != nullptr) return;
  NativeWebview* last = find_webview(window->last_shown);
  if (last != nullptr && gtk_widget_get_visible(GTK_WIDGET(last->view))) {
    gtk_widget_grab_focus(GTK_WIDGET(last->view));
    return;
  }
  for (auto& [webview_id, webview] : webviews_) {
    if (webview->window == id && gtk_widget_get_visible(GTK_WIDGET(webview->view))) {
      gtk_widget_grab_focus(GTK_WIDGET(webview->view));
      return;
    }
  }
}

Result<void> GtkRuntime::close_webview(WebviewId id) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  WebKitWebView* view = webview->view;
  end_page_process(*webview);
  webviews_.erase(id);
  gtk_widget_destroy(GTK_WIDGET(view));
  // Reported after the caller's current message, not from inside its call.
  post([this, id] { call_host_void([&](RuntimeHost& host) { host.on_webview_destroyed(id); }); });
  return {};
}

Result<void> GtkRuntime::navigate_webview(WebviewId id, std::string_view address) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  // Before its window is drawn, the address takes the place of the one waiting.
  load_when_drawn(*webview, std::string(address));
  return {};
}

Result<void> GtkRuntime::eval_script(WebviewId id, std::string_view script) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  webkit_web_view_evaluate_javascript(webview->view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return {};
}

Result<void> GtkRuntime::deliver_event(WebviewId id, std::string_view event,
                                       std::string_view payload_json,
                                       std::span<const std::uint64_t> listener_ids) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  std::string name(event);
  std::string payload(payload_json);
  if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr) ||
      !g_utf8_validate(payload.c_str(), static_cast<gssize>(payload.size()), nullptr)) {
    return base::unexpected(Error{ErrorKind::Refused, "event text is not UTF-8"});
  }
  GVariantDict ids;
  g_variant_dict_init(&ids, nullptr);
  for (std::size_t i = 0; i < listener_ids.size(); ++i) {
    g_variant_dict_insert_value(&ids, std::to_string(i).c_str(),
                                g_variant_new_double(static_cast<double>(listener_ids[i])));
  }
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "event", g_variant_new_string(name.c_str()));
  g_variant_dict_insert_value(&arguments, "payload", g_variant_new_string(payload.c_str()));
  g_variant_dict_insert_value(&arguments, "ids", g_variant_dict_end(&ids));
  static const std::string body = dispatch_body();
  webkit_web_view_call_async_javascript_function(
      webview->view, body.c_str(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments),
      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

}  // namespace fw::gtk
