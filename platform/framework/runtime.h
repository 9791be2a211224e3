#pragma once

// The seam between the framework core and a runtime (gtk: real windows and WebKitGTK web views;
// headless: an in-process recorder for tests).
//
// The core owns labels, handlers, access checks, the command channel and the event registry; a
// runtime owns the native objects, known to it only by the ids the core assigns. The core calls
// the Runtime only on the event-loop thread (it posts from other threads itself), except
// `on_loop_thread`, `post` and `request_exit`, which any thread may call. The runtime calls the
// RuntimeHost only on the event-loop thread.
//
// Tasks: a task that `post` accepted but that has not run when the loop ends is destroyed without
// running (the core relies on that to tell waiting threads that the loop is gone).
//
// Failure: Runtime operations return fw::Result; a runtime reports a native failure as
// ErrorKind::Refused and an unknown id as WindowNotFound / WebviewNotFound. A panic raised inside a
// host callback must not unwind through native frames: the runtime catches it, leaves the loop
// after the current message, and rethrows it from `run`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/context.h"
#include "platform/framework/dialog.h"
#include "platform/framework/error.h"
#include "platform/framework/geometry.h"
#include "platform/framework/menu.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"

namespace fw {

// The page API's event entry point, a function reached from the top document's global object.
// `deliver_event` calls it with three argument values: the event name (a string), the payload (a
// string holding one JSON value, which the page API parses) and the listener ids (an array of
// numbers). A document without the page API ignores the call.
inline constexpr std::string_view kPageEventDispatcher = "__SHELL__.event.dispatch";

using WindowId = std::uint64_t;
using WebviewId = std::uint64_t;

struct WindowSpec {
  std::string label;
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<double> min_inner_width;
  std::optional<double> min_inner_height;
  std::shared_ptr<const Menu> menu;  // the menu bar to draw; null for none
  std::optional<RgbaImage> icon;
  std::optional<std::uint32_t> background;  // 0xRRGGBB of the client area; absent: the theme's
};

struct WebviewSpec {
  std::string label;
  // The first address to load: "app://localhost/<path>" for a local web view, else the external
  // address. The core has already turned WebviewUrl into this text.
  std::string start_url;
  // A local web view may load app:// pages; a remote one never may (the core decides navigations,
  // the runtime must also refuse app:// requests from remote web views that reach it otherwise).
  bool local = false;
  // Every script, the framework's first, to run at document start in every frame, in order.
  std::vector<std::string> page_start_scripts;
  bool native_drop_handler = true;
  // The page's transparent background shows what lies beneath the web view in its window.
  bool transparent_background = false;
  LogicalPosition position;
  LogicalSize size;
  bool fills_window = false;  // the one web view of create_window_with_webview
};

// Why a request's body was not read.
enum class SchemeBodyFailure {
  TooLong,     // it holds more than the limit; the rest stays unread
  Unreadable,  // the engine's stream of it failed before its end
};

// Reads a request's body on demand: the body when it holds at most `limit` bytes. Called at most
// once, on the loop thread, before the answer.
using SchemeBodyReader =
    std::function<base::Result<std::string, SchemeBodyFailure>(std::size_t limit)>;

// A request to the `app` scheme (page commands and embedded pages). The body is not read until
// the core has decided that it wants it: a page can post far more than the host should hold.
struct SchemeRequest {
  std::string method;                 // "GET", "POST", …
  std::string path;                   // the URL's path, still percent-encoded, e.g. "/index.html"
  std::string query;                  // the URL's query without "?", still percent-encoded
  std::optional<std::string> origin;  // the Origin header; absent for same-origin requests
  std::string content_type;
  SchemeBodyReader body;  // null for a request without a body
};

// A reader over a body at hand (the headless runtime's and the tests' requests).
SchemeBodyReader scheme_body(std::string body);

struct SchemeResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// What the core decides about a navigation that the runtime may not yet have placed in the top
// document or in a frame.
struct NavigationVerdict {
  enum class Kind {
    Proceed,  // goes on, wherever it is
    Refuse,   // is cancelled, wherever it is (the framework's own rules)
    // The top document's is cancelled and `route` runs when the page's own document started it (the
    // top document, or a frame of the same origin); when a frame of another origin started it,
    // nothing runs. A frame's own navigation goes on, unrouted.
    Route,
  };
  Kind kind = Kind::Proceed;
  std::function<void()> route;  // Route: the program's part; runs on the loop thread
};

struct DownloadDecision {
  bool allow = true;
  std::string destination;  // the path the download is saved at
};

class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;

  // The loop runs: the core runs the setup hook. Once.
  virtual void on_ready() = 0;
  // Every request to the `app` scheme, with the web view it came from (0 when the engine names
  // none). `respond` must be called exactly once, possibly later, on the loop thread.
  virtual void on_scheme_request(WebviewId webview, SchemeRequest request,
                                 std::function<void(SchemeResponse)> respond) = 0;
  // A navigation of the web view's top document or of one of its frames, asked before the runtime
  // knows which (see NavigationVerdict).
  virtual NavigationVerdict on_navigation(WebviewId webview, std::string_view address) = 0;
  // The user pressed a mouse button or a key in the web view (not a modifier key alone, nor
  // Escape): what its page starts outside itself in the next moments is the user's.
  virtual void on_user_action(WebviewId webview) = 0;
  // The web view's page asks to print; true when the runtime may show its print dialog. Without the
  // user's action (which it spends) the request is refused.
  virtual bool on_print_requested(WebviewId webview) = 0;
  // A page asked for a new window. Either way the runtime opens no window of the engine's own:
  // true means the core has opened the address in a framework window it created (through
  // create_window/create_webview) before returning, false denies it (the page gets none).
  virtual bool on_new_window(WebviewId webview, std::string_view address) = 0;
  virtual DownloadDecision on_download_requested(WebviewId webview, std::string_view address,
                                                 std::string proposed_destination) = 0;
  // A download that the host allowed has ended: saved at `destination` (the path it was given), or
  // failed or cancelled (nothing of it is left there). Once per allowed download, also after its
  // web view has gone; never for a refused one.
  virtual void on_download_finished(WebviewId webview, std::string_view address,
                                    std::optional<std::string> destination, bool success) = 0;
  // A new document was committed in the web view's top frame (its event listeners are gone).
  virtual void on_document_started(WebviewId webview) = 0;
  // The process that ran the web view's page has ended; the web view shows nothing until it loads
  // a page again.
  virtual void on_page_process_ended(WebviewId webview, PageProcessEnd end) = 0;
  // An own menu item was activated (predefined items are the runtime's).
  virtual void on_menu_event(std::string_view item_id) = 0;
  virtual void on_window_event(WindowId window, const WindowEvent& event) = 0;
  // The native window is gone (after its Destroyed event); its web views are gone too.
  virtual void on_window_destroyed(WindowId window) = 0;
  virtual void on_webview_destroyed(WebviewId webview) = 0;
  // The predefined quit item.
  virtual void on_quit_requested() = 0;
};

class Runtime {
 public:
  virtual ~Runtime() = default;

  // Prepares the runtime for one application (the context's identifier, data folder, icon).
  // Called by build_app on the main thread. Errors fail build_app.
  virtual Result<void> initialise(const Context& context) = 0;
  // Runs the event loop on the calling thread (the loop thread from now on), calls host.on_ready()
  // once it runs, and returns the exit code given to request_exit. Rethrows a panic caught in a
  // host callback after leaving the loop.
  virtual int run(RuntimeHost& host) = 0;
  virtual bool on_loop_thread() const = 0;
  // Queues a task for the loop thread; false (task dropped) once the loop has ended.
  virtual bool post(std::function<void()> task) = 0;
  // Leaves the loop after the current message; `run` returns `code`.
  virtual void request_exit(int code) = 0;

  virtual Result<void> create_window(WindowId id, const WindowSpec& description) = 0;
  virtual Result<void> create_webview(WindowId window, WebviewId id,
                                      const WebviewSpec& description) = 0;
  virtual Result<PhysicalSize> window_inner_size(WindowId window) = 0;
  virtual Result<double> window_scale_factor(WindowId window) = 0;
  // See fw::window_text_scale; a change is reported as WindowEvent::TextScaleChanged.
  virtual Result<double> window_text_scale(WindowId window) = 0;
  virtual Result<void> focus_window(WindowId window) = 0;
  // As if the user closed it: CloseRequested, then the window and its web views are destroyed.
  virtual Result<void> close_window(WindowId window) = 0;
  virtual Result<void> set_window_menu(WindowId window, std::shared_ptr<const Menu> menu) = 0;
  // Asked before a menu object is handed out; a runtime may refuse.
  virtual Result<void> prepare_menu(const MenuItem& item) = 0;

  virtual Result<void> set_webview_position(WebviewId webview, LogicalPosition position) = 0;
  virtual Result<void> set_webview_size(WebviewId webview, LogicalSize size) = 0;
  virtual Result<void> set_webview_visible(WebviewId webview, bool visible) = 0;
  // Above the window's other web views, for drawing and for the pointer; a web view made or shown
  // later comes above it.
  virtual Result<void> raise_webview(WebviewId webview) = 0;
  // See fw::redraw_webview.
  virtual Result<void> redraw_webview(WebviewId webview) = 0;
  virtual Result<void> close_webview(WebviewId webview) = 0;
  virtual Result<void> navigate_webview(WebviewId webview, std::string_view address) = 0;
  virtual Result<void> eval_script(WebviewId webview, std::string_view script) = 0;
  // The engine's own reload and back (see reload_webview, go_back_webview in webview.h).
  virtual Result<void> reload_webview(WebviewId webview) = 0;
  virtual Result<void> go_back_webview(WebviewId webview) = 0;
  // Shows the notice in place of the page; the web view keeps the page's address (see
  // show_page_notice in webview.h).
  virtual Result<void> show_page_notice(WebviewId webview, const PageNotice& notice) = 0;
  // Calls the page API's event dispatcher (kPageEventDispatcher) in the top document with the
  // event name, the JSON payload text and the listener ids as arguments (never spliced into
  // script text).
  virtual Result<void> deliver_event(WebviewId webview, std::string_view event,
                                     std::string_view payload_json,
                                     std::span<const std::uint64_t> listener_ids) = 0;

  // Shows a message dialog; `on_answer` runs once on the loop thread (true: accepted or OK). A
  // callback still pending when the loop ends is destroyed without a call.
  virtual void show_message_dialog(const MessageDialog& dialog, std::optional<WindowId> parent,
                                   std::function<void(bool)> on_answer) = 0;
  // Hands an address to the system's default handler without waiting.
  virtual Result<void> open_uri(std::string_view address) = 0;
};

}  // namespace fw
