/*
 * Lets tests inspect and drive a running GTK application from their own thread. Every query goes
 * through on_loop, which runs a body on the loop thread (directly when already there) and waits up
 * to 20 s for its result, so GTK and WebKit are touched only from the loop. A missing runtime, a
 * refused post or a timeout gives an empty result, which each public function turns into nullopt
 * or false. Windows and web views are found by label in the application's records and then mapped
 * to the runtime's native objects; screen_box_of gives their geometry. evaluate waits twice: once
 * for the loop to start the script, then on a promise that on_evaluated fulfils.
 */
#include "platform/framework/runtime/gtk/tests/window_probe.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <thread>

#include "platform/framework/core/app_core.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/tests/message_dialogs.h"
#include "platform/framework/runtime/gtk/tests/observed_runtime.h"

namespace fw::gtk::testing {
namespace {

using namespace std::chrono_literals;

// Caps each wait on the loop; focus_message_dialog also uses it as its total retry time.
constexpr auto kLoopTimeout = 20s;

// dynamic_cast gives null when the runtime is not a GtkRuntime, and on_loop turns that into an
// empty result.
GtkRuntime* gtk_runtime(const ApplicationHandle& app) {
  return dynamic_cast<GtkRuntime*>(real_runtime(app));
}

// Runs `body` on the loop thread and waits for its result; nothing when the loop did not run it.
template <class T>
std::optional<T> on_loop(const ApplicationHandle& app, std::function<T(GtkRuntime&)> body) {
  GtkRuntime* runtime = gtk_runtime(app);
  if (runtime == nullptr) return std::nullopt;
  // Posting and then waiting from the loop thread would block the loop that must run the task, so
  // the body runs directly.
  if (runtime->on_loop_thread()) return body(*runtime);
  // The promise is shared with the task, so it stays alive if this call gives up after the timeout
  // and the task runs later.
  auto answer = std::make_shared<std::promise<T>>();
  auto result = answer->get_future();
  if (!runtime->post([runtime, answer, body] { answer->set_value(body(*runtime)); })) {
    return std::nullopt;
  }
  // A timeout returns nothing even though the posted task may still run afterwards.
  if (result.wait_for(kLoopTimeout) != std::future_status::ready) return std::nullopt;
  try {
    return result.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the loop ended and dropped the task
  }
}

// Two-step lookup: the application's window record by label, then the runtime's native window by
// its id; null when either is missing.
NativeWindow* native_window(GtkRuntime& runtime, const ApplicationHandle& app,
                            std::string_view label) {
  auto window = window_by_label(app, label);
  return window ? runtime.find_window(window->record().id) : nullptr;
}

// The same two-step lookup as native_window, for web views.
NativeWebview* native_webview(GtkRuntime& runtime, const ApplicationHandle& app,
                              std::string_view label) {
  auto webview = webview_by_label(app, label);
  return webview ? runtime.find_webview(webview->record().id) : nullptr;
}

// The widget's allocation on the screen, in device pixels.
std::optional<ScreenBox> screen_box_of(GtkWidget* widget) {
  // Only a mapped, visible widget has a place on the screen.
  if (!gtk_widget_get_mapped(widget) || !gtk_widget_is_visible(widget)) return std::nullopt;
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  GdkWindow* native = gtk_widget_get_window(toplevel);
  if (native == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  int origin_x = 0;
  int origin_y = 0;
  // Offset within the toplevel; the toplevel's origin on the screen is added below.
  if (!gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y)) return std::nullopt;
  gdk_window_get_origin(native, &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  // Logical to device pixels: scale 2, origin (100,50), offset (10,20) and allocation 300x200 give
  // the box (220,140) 600x400.
  int scale = gtk_widget_get_scale_factor(widget);
  return ScreenBox{(origin_x + x) * scale, (origin_y + y) * scale, allocation.width * scale,
                   allocation.height * scale};
}

// Shared between evaluate and the WebKit callback, so whichever of them finishes last frees it.
struct Evaluation {
  std::promise<base::Result<nlohmann::json, std::string>> answer;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  // data is the heap-allocated shared_ptr made in evaluate; the unique_ptr deletes it on every
  // return path, dropping the callback's share.
  std::unique_ptr<std::shared_ptr<Evaluation>> pending(
      static_cast<std::shared_ptr<Evaluation>*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) {
    // The message is copied before the error is freed.
    std::string text = error != nullptr ? error->message : "the script failed";
    if (error != nullptr) g_error_free(error);
    (*pending)->answer.set_value(base::unexpected(std::move(text)));
    return;
  }
  // A script that returns nothing gives JSON null, not an error.
  if (jsc_value_is_undefined(value)) {
    (*pending)->answer.set_value(nlohmann::json());
  } else if (char* json = jsc_value_to_json(value, 0); json != nullptr) {
    // Parsing with exceptions off gives a discarded value instead of throwing on bad JSON.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    g_free(json);
    if (parsed.is_discarded()) {
      (*pending)->answer.set_value(base::unexpected(std::string("the value is not JSON")));
    } else {
      (*pending)->answer.set_value(std::move(parsed));
    }
  } else {
    (*pending)->answer.set_value(base::unexpected(std::string("the value has no JSON form")));
  }
  // Reached only with a non-null value, so every value obtained is released.
  g_object_unref(value);
}

// The titles of the visible ordinary windows that `counts` accepts.
std::optional<std::vector<std::string>> titles_of_visible_windows(
    const ApplicationHandle& app, std::function<bool(GtkWindow*)> counts) {
  return on_loop<std::vector<std::string>>(app, [counts](GtkRuntime&) {
    std::vector<std::string> titles;
    // The list is new but its windows are not referenced, so only the list is freed afterwards.
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      GtkWindow* window = GTK_WINDOW(it->data);
      // Hidden windows, popups (menus, tooltips) and those the filter rejects are skipped.
      if (!gtk_widget_get_visible(GTK_WIDGET(window)) ||
          gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL || !counts(window)) {
        continue;
      }
      const char* title = gtk_window_get_title(window);
      // An untitled window counts as "".
      titles.emplace_back(title != nullptr ? title : "");
    }
    g_list_free(windows);
    return titles;
  });
}

}  // namespace

// GoogleTest failure messages use this form: the box at (10,20) sized 300x200 prints
// "300x200+10+20".
void PrintTo(const ScreenBox& box, std::ostream* out) {
  *out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

// Each channel is widened to int so that it prints as a number, e.g. rgb(255, 0, 0).
void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "rgb(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ")";
}

base::Result<nlohmann::json, std::string> evaluate(
    const ApplicationHandle& app, std::string_view webview_label, std::string_view body,
    const std::map<std::string, std::string>& arguments) {
  // The future is taken before anything is posted; the promise is fulfilled later by on_evaluated.
  auto evaluation = std::make_shared<Evaluation>();
  auto result = evaluation->answer.get_future();
  std::string label(webview_label);
  std::string script(body);
  // The task only starts the call; its answer arrives later through on_evaluated, after this task
  // has returned.
  auto started = on_loop<bool>(app, [app, label, script, arguments,
                                     evaluation](GtkRuntime& runtime) {
    NativeWebview* webview = native_webview(runtime, app, label);
    if (webview == nullptr) return false;
    GVariantDict parameters;
    // Every argument becomes a string entry of the parameter dictionary the function receives.
    g_variant_dict_init(&parameters, nullptr);
    for (const auto& [name, value] : arguments) {
      g_variant_dict_insert_value(&parameters, name.c_str(), g_variant_new_string(value.c_str()));
    }
    // The script length is passed explicitly; the new shared_ptr hands one share of the Evaluation
    // to on_evaluated, which deletes it.
    webkit_web_view_call_async_javascript_function(
        webview->view, script.c_str(), static_cast<gssize>(script.size()),
        g_variant_dict_end(&parameters), nullptr, nullptr, nullptr, on_evaluated,
        new std::shared_ptr<Evaluation>(evaluation));
    return true;
  });
  // An empty result means the loop did not run the task; false means no web view has that label.
  if (!started) return base::unexpected(std::string("the loop did not run the script"));
  if (!*started) return base::unexpected("no web view " + label);
  // A second wait of up to 20 s, so a call can take up to about 40 s in all.
  if (result.wait_for(kLoopTimeout) != std::future_status::ready) {
    return base::unexpected(std::string("the script gave no answer in time"));
  }
  // Either the JSON value or the error text that on_evaluated set.
  return result.get();
}

std::optional<ScreenBox> webview_screen_box(const ApplicationHandle& app,
                                            std::string_view webview_label) {
  // value_or merges "the loop gave no answer" and "no box" into a single nullopt.
  return on_loop<std::optional<ScreenBox>>(
             app,
             [app, label = std::string(webview_label)](GtkRuntime& runtime) {
               NativeWebview* webview = native_webview(runtime, app, label);
               if (webview == nullptr) return std::optional<ScreenBox>();
               return screen_box_of(GTK_WIDGET(webview->view));
             })
      .value_or(std::nullopt);
}

// The client widget's box, which leaves out the window's frame and menu bar.
std::optional<ScreenBox> client_screen_box(const ApplicationHandle& app,
                                           std::string_view window_label) {
  return on_loop<std::optional<ScreenBox>>(
             app,
             [app, label = std::string(window_label)](GtkRuntime& runtime) {
               NativeWindow* window = native_window(runtime, app, label);
               if (window == nullptr) return std::optional<ScreenBox>();
               return screen_box_of(GTK_WIDGET(window->client));
             })
      .value_or(std::nullopt);
}

std::optional<std::vector<Rgb>> screen_row(const ApplicationHandle& app, int x, int y, int width) {
  return on_loop<std::optional<std::vector<Rgb>>>(
             app,
             [x, y, width](GtkRuntime&) {
               std::optional<std::vector<Rgb>> row;
               GdkPixbuf* picture =
                   gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, 1);
               if (picture == nullptr) return row;
               const guchar* pixels = gdk_pixbuf_get_pixels(picture);
               int channels = gdk_pixbuf_get_n_channels(picture);
               row.emplace();
               for (int i = 0; i < gdk_pixbuf_get_width(picture); ++i) {
                 // Steps by the channel count so that an alpha byte, if present, is skipped; with
                 // a single row the row stride never matters.
                 const guchar* pixel = pixels + i * channels;
                 row->push_back(Rgb{pixel[0], pixel[1], pixel[2]});
               }
               g_object_unref(picture);
               return row;
             })
      .value_or(std::nullopt);
}

// Captures the whole window's box on the root window (menu bar included) and writes it as PNG;
// false when there is no window, no box, no picture or the save failed.
bool save_window_picture(const ApplicationHandle& app, std::string_view window_label,
                         const std::string& png_path) {
  return on_loop<bool>(
             app,
             [app, label = std::string(window_label), png_path](GtkRuntime& runtime) {
               NativeWindow* window = native_window(runtime, app, label);
               if (window == nullptr) return false;
               auto box = screen_box_of(GTK_WIDGET(window->window));
               if (!box) return false;
               GdkPixbuf* picture = gdk_pixbuf_get_from_window(
                   gdk_get_default_root_window(), box->x, box->y, box->width, box->height);
               if (picture == nullptr) return false;
               bool saved = gdk_pixbuf_save(picture, png_path.c_str(), "png", nullptr, nullptr);
               g_object_unref(picture);
               return saved;
             })
      .value_or(false);
}

bool resize_client_area(const ApplicationHandle& app, std::string_view window_label, int width,
                        int height) {
  return on_loop<bool>(
             app,
             [app, label = std::string(window_label), width, height](GtkRuntime& runtime) {
               NativeWindow* window = native_window(runtime, app, label);
               if (window == nullptr) return false;
               // The menu bar's height is added so that the client area gets the asked size:
               // 800x600 with a 24-pixel menu bar asks for 800x624. The result is true once the
               // resize was asked, not once it happened.
               int menu = window->menu_bar != nullptr
                              ? gtk_widget_get_allocated_height(window->menu_bar)
                              : 0;
               gtk_window_resize(window->window, width, height + menu);
               return true;
             })
      .value_or(false);
}

bool set_desktop_font_dpi(const ApplicationHandle& app, double dpi) {
  return on_loop<bool>(app,
                       [dpi](GtkRuntime&) {
                         // GTK keeps the resolution in 1024ths of a dot per inch.
                         g_object_set(gtk_settings_get_default(), "gtk-xft-dpi",
                                      static_cast<int>(std::lround(dpi * 1024)), nullptr);
                         return true;
                       })
      .value_or(false);
}

bool window_has_keyboard_focus(const ApplicationHandle& app, std::string_view window_label) {
  return on_loop<bool>(app,
                       [app, label = std::string(window_label)](GtkRuntime& runtime) {
                         NativeWindow* window = native_window(runtime, app, label);
                         // Both the active state and toplevel focus are required, so a window that
                         // is only active does not count.
                         return window != nullptr && gtk_window_is_active(window->window) &&
                                gtk_window_has_toplevel_focus(window->window);
                       })
      .value_or(false);
}

std::optional<std::string> window_startup_id(const ApplicationHandle& app,
                                             std::string_view window_label) {
  return on_loop<std::optional<std::string>>(
             app,
             [app, label = std::string(window_label)](GtkRuntime& runtime) {
               std::optional<std::string> id;
               NativeWindow* window = native_window(runtime, app, label);
               GdkWindow* native =
                   window != nullptr ? gtk_widget_get_window(GTK_WIDGET(window->window)) : nullptr;
               if (native == nullptr) return id;
               guchar* data = nullptr;
               gint length = 0;
               // Reads the window's _NET_STARTUP_ID as UTF-8 text; the optional stays empty when
               // there is no window or no such property.
               if (gdk_property_get(native, gdk_atom_intern_static_string("_NET_STARTUP_ID"),
                                    gdk_atom_intern_static_string("UTF8_STRING"), 0, 4096, FALSE,
                                    nullptr, nullptr, &length, &data)) {
                 // Built from the returned length, not from a terminating zero.
                 id.emplace(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
                 g_free(data);
               }
               return id;
             })
      .value_or(std::nullopt);
}

std::optional<std::string> focused_webview(const ApplicationHandle& app,
                                           std::string_view window_label) {
  return on_loop<std::optional<std::string>>(
             app,
             [app, label = std::string(window_label)](GtkRuntime& runtime) {
               std::optional<std::string> focused;
               NativeWindow* window = native_window(runtime, app, label);
               if (window == nullptr) return focused;
               GtkWidget* focus = gtk_window_get_focus(window->window);
               // Focus on any widget other than a WebKit view gives nothing.
               if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) return focused;
               WebviewId id = runtime.webview_id_of(WEBKIT_WEB_VIEW(focus));
               // The label comes from the application's record, so it stays empty when that record
               // is gone.
               if (auto record = app.core().webview_record(id)) focused = record->label;
               return focused;
             })
      .value_or(std::nullopt);
}

namespace {

// The menu item at the end of the path of captions from the window's menu bar; the menu bar itself
// for an empty path; null when a caption on the way is not there.
GtkWidget* menu_widget_at(const NativeWindow& window, const std::vector<std::string>& captions) {
  // Each caption moves one level down: {"File", "Open"} finds the item captioned File in the bar,
  // then the item captioned Open in File's submenu.
  GtkWidget* shell = window.menu_bar;
  GtkWidget* found = shell;
  for (const std::string& caption : captions) {
    // A further caption after an item that has no submenu finds nothing.
    if (shell == nullptr) return nullptr;
    found = nullptr;
    GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* it = items; it != nullptr && found == nullptr; it = it->next) {
      if (!GTK_IS_MENU_ITEM(it->data)) continue;
      const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
      // The first item whose label equals the caption exactly is taken.
      if (text != nullptr && caption == text) found = GTK_WIDGET(it->data);
    }
    g_list_free(items);
    if (found == nullptr) return nullptr;
    shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
  }
  return found;
}

}  // namespace

std::optional<std::vector<std::string>> menu_captions(const ApplicationHandle& app,
                                                      std::string_view window_label,
                                                      const std::vector<std::string>& path) {
  return on_loop<std::optional<std::vector<std::string>>>(
             app,
             [app, label = std::string(window_label), path](GtkRuntime& runtime) {
               std::optional<std::vector<std::string>> captions;
               NativeWindow* window = native_window(runtime, app, label);
               if (window == nullptr || window->menu_bar == nullptr) return captions;
               GtkWidget* shell = menu_widget_at(*window, path);
               // A path that ends at an item lists that item's submenu; an empty path lists the
               // menu bar itself.
               if (shell != nullptr && GTK_IS_MENU_ITEM(shell)) {
                 shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(shell));
               }
               if (shell == nullptr) return captions;
               captions.emplace();
               GList* items = gtk_container_get_children(GTK_CONTAINER(shell));
               for (GList* it = items; it != nullptr; it = it->next) {
                 if (!GTK_IS_MENU_ITEM(it->data)) continue;
                 const char* caption = gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
                 // Items without a label, such as separators, appear as empty strings so that
                 // positions still line up.
                 captions->emplace_back(caption != nullptr ? caption : "");
               }
               g_list_free(items);
               return captions;
             })
      .value_or(std::nullopt);
}

std::optional<ScreenBox> menu_item_screen_box(const ApplicationHandle& app,
                                              std::string_view window_label,
                                              const std::vector<std::string>& captions) {
  return on_loop<std::optional<ScreenBox>>(
             app,
             [app, label = std::string(window_label), captions](GtkRuntime& runtime) {
               std::optional<ScreenBox> box;
               NativeWindow* window = native_window(runtime, app, label);
               // An empty path is refused, since menu_widget_at would return the menu bar rather
               // than an item.
               if (window == nullptr || window->menu_bar == nullptr || captions.empty()) {
                 return box;
               }
               if (GtkWidget* found = menu_widget_at(*window, captions)) box = screen_box_of(found);
               return box;
             })
      .value_or(std::nullopt);
}

std::optional<std::vector<std::string>> visible_window_titles(const ApplicationHandle& app) {
  return titles_of_visible_windows(app, [](GtkWindow*) { return true; });
}

// Only windows of a GtkDialog type count, so ordinary windows are left out.
std::optional<std::vector<std::string>> visible_dialog_titles(const ApplicationHandle& app) {
  return titles_of_visible_windows(app, [](GtkWindow* window) { return GTK_IS_DIALOG(window); });
}

std::optional<bool> popup_menu_open(const ApplicationHandle& app) {
  return on_loop<bool>(app, [](GtkRuntime&) {
    bool open = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      GtkWindow* window = GTK_WINDOW(it->data);
      // An open menu shows as a visible popup window whose child is a GtkMenu.
      if (gtk_widget_get_visible(GTK_WIDGET(window)) &&
          gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
          GTK_IS_MENU(gtk_bin_get_child(GTK_BIN(window)))) {
        open = true;
      }
    }
    g_list_free(windows);
    return open;
  });
}

std::optional<MessageDialogView> open_message_dialog(const ApplicationHandle& app) {
  return on_loop<std::optional<MessageDialogView>>(
             app,
             [](GtkRuntime&) -> std::optional<MessageDialogView> {
               GtkWindow* dialog = newest_message_dialog();
               if (dialog == nullptr) return std::nullopt;
               MessageDialogView view;
               const char* title = gtk_window_get_title(dialog);
               view.title = title != nullptr ? title : "";
               gchar* text = nullptr;
               // The "text" property comes back as a copy, freed once it has been stored.
               g_object_get(dialog, "text", &text, nullptr);
               view.text = text != nullptr ? text : "";
               g_free(text);
               GtkWidget* focus = gtk_window_get_focus(dialog);
               // focused_button is filled only when the focus is on a button.
               if (focus != nullptr && GTK_IS_BUTTON(focus)) {
                 const char* caption = gtk_button_get_label(GTK_BUTTON(focus));
                 view.focused_button = caption != nullptr ? caption : "";
               }
               view.has_keyboard_focus = gtk_window_has_toplevel_focus(dialog);
               return view;
             })
      .value_or(std::nullopt);
}

std::optional<std::size_t> open_message_dialog_count(const ApplicationHandle& app) {
  // The loop's answer is returned as it is, so nullopt means the loop gave no answer.
  return on_loop<std::size_t>(app, [](GtkRuntime&) { return open_message_dialogs().size(); });
}

bool focus_message_dialog(const ApplicationHandle& app) {
  const auto deadline = std::chrono::steady_clock::now() + kLoopTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Each pass presents the newest dialog when it lacks focus and reports true only once it has
    // focus; the next pass checks again after 20 ms, until focus arrives or 20 s have passed.
    const bool focused = on_loop<bool>(app, [](GtkRuntime&) {
                           GtkWindow* dialog = newest_message_dialog();
                           if (dialog == nullptr) return false;
                           if (gtk_window_has_toplevel_focus(dialog)) return true;
                           gtk_window_present(dialog);
                           return false;
                         }).value_or(false);
    if (focused) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

}  // namespace fw::gtk::testing
