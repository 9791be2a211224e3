#pragma once

// The GTK runtime's own state: the event loop, the web context and the native windows and web
// views by id. Internal to platform/framework/runtime/gtk.
//
// Threading: everything here belongs to the event-loop thread, except `post`, `request_exit` and
// `on_loop_thread`, which guard their state with `loop_mutex_`.

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/runtime/gtk/session_claim.h"

namespace fw::gtk {

class GtkRuntime;

class WindowKeys;

struct NativeWindow {
  GtkRuntime* runtime = nullptr;
  WindowId id = 0;
  GtkWindow* window = nullptr;
  GtkBox* column = nullptr;       // menu bar above the client area
  GtkWidget* menu_bar = nullptr;  // null without a menu
  GtkLayout* client = nullptr;    // child web views at absolute positions
  GdkScreen* screen = nullptr;    // whose font resolution sets the engine's text scale
  GtkAccelGroup* accelerators = nullptr;
  PhysicalSize last_size;
  std::optional<std::pair<int, int>> last_position;
  bool closing = false;
  guint relayout_source = 0;         // pending after_client_allocation
  WebviewId last_shown = 0;          // the web view made visible last, first in line for the focus
  std::shared_ptr<WindowKeys> keys;  // the key-press handler's state (window_keys.h)
  // Until the first frame is drawn, the window's web views wait to load (see first_frame.cpp).
  bool first_frame_drawn = false;
  GdkFrameClock* frame_clock = nullptr;  // held while the first frame is awaited
  guint first_frame_source = 0;          // the start of the waiting loads, or their time-out
};

// A navigation that the host routes when it is the top document's, let go and waiting for the
// page's word whose it was (see top_level_routes.h).
struct PendingRoute {
  std::string address;
  std::function<void()> route;
  std::string top_address;  // the top document's address when the navigation was asked for
};

struct NativeWebview {
  GtkRuntime* runtime = nullptr;
  WebviewId id = 0;
  WindowId window = 0;
  WebKitWebView* view = nullptr;
  bool local = false;
  bool fills_window = false;
  bool native_drop_handler = true;
  LogicalPosition position;
  LogicalSize size;
  std::deque<PendingRoute> routes;  // oldest first
  gulong redraw_handler = 0;        // waits for the narrowed allocation of redraw_webview
  int redraw_width = 0;             // the width to go back to
  guint64 last_key = 0;             // the time and key of the last key noted as the user's action
  // Its page's process has ended and no new document has been committed since: the web view
  // takes no keys.
  bool page_process_ended = false;
  std::optional<std::string> waiting_load;  // the address to load once its window has been drawn
};

class GtkRuntime final : public Runtime {
 public:
  explicit GtkRuntime(GtkRuntimeOptions options);
  ~GtkRuntime() override;

  Result<void> initialise(const Context& context) override;
  int run(RuntimeHost& host) override;
  bool on_loop_thread() const override;
  bool post(std::function<void()> task) override;
  void request_exit(int code) override;

  Result<void> create_window(WindowId id, const WindowSpec& description) override;
  Result<void> create_webview(WindowId window, WebviewId id,
                              const WebviewSpec& description) override;
  Result<PhysicalSize> window_inner_size(WindowId window) override;
  Result<double> window_scale_factor(WindowId window) override;
  Result<double> window_text_scale(WindowId window) override;
  Result<void> focus_window(WindowId window) override;
  Result<void> close_window(WindowId window) override;
  Result<void> set_window_menu(WindowId window, std::shared_ptr<const Menu> menu) override;
  Result<void> prepare_menu(const MenuItem& item) override;

  Result<void> set_webview_position(WebviewId webview, LogicalPosition position) override;
  Result<void> set_webview_size(WebviewId webview, LogicalSize size) override;
  Result<void> set_webview_visible(WebviewId webview, bool visible) override;
  Result<void> raise_webview(WebviewId webview) override;
  Result<void> redraw_webview(WebviewId webview) override;
  Result<void> close_webview(WebviewId webview) override;
  Result<void> navigate_webview(WebviewId webview, std::string_view address) override;
  Result<void> eval_script(WebviewId webview, std::string_view script) override;
  Result<void> reload_webview(WebviewId webview) override;
  Result<void> go_back_webview(WebviewId webview) override;
  Result<void> show_page_notice(WebviewId webview, const PageNotice& notice) override;
  Result<void> deliver_event(WebviewId webview, std::string_view event,
                             std::string_view payload_json,
                             std::span<const std::uint64_t> listener_ids) override;

  void show_message_dialog(const MessageDialog& dialog, std::optional<WindowId> parent,
                           std::function<void(bool)> on_answer) override;
  Result<void> open_uri(std::string_view address) override;

  // Runs a host call at the native boundary: a panic (or any exception) is kept for `run` to
  // rethrow and the loop is left after the current message. Once one is kept, host calls are
  // skipped and `fallback` is returned.
  template <class F, class R = std::invoke_result_t<F, RuntimeHost&>>
  R call_host(F&& body, R fallback = R{}) {
    if (failure_ || host_ == nullptr) return fallback;
    try {
      return std::forward<F>(body)(*host_);
    } catch (...) {
      keep_failure(std::current_exception());
      return fallback;
    }
  }
  template <class F>
  void call_host_void(F&& body) {
    call_host([&](RuntimeHost& host) {
      std::forward<F>(body)(host);
      return true;
    });
  }

  NativeWindow* find_window(WindowId id);
  NativeWebview* find_webview(WebviewId id);
  // The id of the web view behind an engine object; 0 when it is not (or no longer) ours.
  WebviewId webview_id_of(WebKitWebView* view) const;
  WebKitWebContext* web_context() const { return web_context_; }
  // Cancelled when the runtime goes: an answer of the engine that comes later must not reach it.
  GCancellable* lifetime() const { return lifetime_; }
  const GtkRuntimeOptions& options() const { return options_; }

  // Runs `body` at the native boundary like call_host, for code of the core that is not a host
  // call (posted tasks, dialog answers).
  template <class F>
  void guarded(F&& body) {
    if (failure_) return;
    try {
      std::forward<F>(body)();
    } catch (...) {
      keep_failure(std::current_exception());
    }
  }

  // Dialog answers still owed, by dialog number; the callbacks are destroyed uncalled when the
  // loop ends.
  std::map<std::uint64_t, std::function<void(bool)>>& pending_answers() { return pending_answers_; }

  // Called by the native objects' destroy handlers.
  void forget_window(NativeWindow& window);
  void forget_webview(NativeWebview& webview);
  // Gives the keyboard focus to a visible web view of the window (the one shown last, else the
  // first made) when the window has no focus widget.
  void refocus_window(WindowId id);
  // Waits for the window's first frame (just shown) before its web views start loading.
  void await_first_frame(NativeWindow& window);
  // Loads the address now, or once the web view's window has been drawn.
  void load_when_drawn(NativeWebview& webview, std::string address);
  // The window's first frame is drawn (or not in time): its web views start loading, those of
  // remote pages first.
  void start_waiting_loads(NativeWindow& window);
  void stop_awaiting_first_frame(NativeWindow& window);
  // Lays the client area's children out again after the client area got `width` × `height`.
  void place_webviews(NativeWindow& window);
  std::uint64_t next_dialog_number() { return next_dialog_++; }
  // The print dialog that shows now (print_dialog.cpp), or null.
  GtkWidget* print_dialog() const { return print_dialog_; }
  void set_print_dialog(GtkWidget* dialog) { print_dialog_ = dialog; }

 private:
  void keep_failure(std::exception_ptr failure);
  static gboolean run_posted_tasks(gpointer self);
  void end_loop();
  // Ends the processes of every web view's page (end_page_process), once the loop has ended.
  void end_page_processes();
  // A later start of the program handed over to this one: its first open window comes forward,
  // with that start's launch tokens.
  void bring_first_window_forward(const LaunchTokens& tokens);

  GtkRuntimeOptions options_;
  RuntimeHost* host_ = nullptr;
  std::exception_ptr failure_;

  mutable std::mutex loop_mutex_;
  enum class LoopState { NotStarted, Running, Ended } loop_state_ = LoopState::NotStarted;
  std::thread::id loop_thread_;
  GMainLoop* loop_ = nullptr;
  std::optional<int> exit_code_;
  std::deque<std::function<void()>> tasks_;

  guint tasks_source_ = 0;
  bool quitting_ = false;

  std::map<std::uint64_t, std::function<void(bool)>> pending_answers_;
  std::uint64_t next_dialog_ = 1;
  GtkWidget* print_dialog_ = nullptr;

  std::unique_ptr<SessionClaim> claim_;
  bool compositing_exported_ = false;  // this process set the engine's compositing variable
  WebKitWebContext* web_context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  GCancellable* lifetime_ = g_cancellable_new();

  std::map<WindowId, std::unique_ptr<NativeWindow>> windows_;
  std::map<WebviewId, std::unique_ptr<NativeWebview>> webviews_;
};

// A new pixbuf with the image's pixels (the caller owns it); null for an empty or malformed image.
GdkPixbuf* pixbuf_of(const RgbaImage& image);

// The key under which a web view's id is kept on its engine object.
inline constexpr const char* kWebviewIdKey = "fw-webview-id";

}  // namespace fw::gtk
