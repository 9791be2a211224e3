#pragma once

// The headless runtime: an in-process Runtime for fast tests of a program's logic. It keeps the
// state that the core asked for (windows, web views, menus, dialogs, opened addresses, delivered
// events, an ordered log of operations) and lets a test play what the engine and the user would
// do: page commands through the real command channel, navigations, new-window requests, downloads,
// menu choices, resizes, closes and dialog answers. Chosen operations can be made to fail.
//
//   auto runtime = fw::headless::new_headless_runtime();
//   auto builder = fw::new_app_builder(runtime);
//   ...
//   auto app = fw::build_app(std::move(builder), std::move(context)).value();
//   runtime->start(app);                          // this thread is the loop; setup hook runs
//   auto answer = runtime->invoke("rail", "get_view", {});
//
// Two ways to run: `start` makes the calling thread the loop thread without blocking (tasks
// posted from other threads run in `run_pending` / `run_until`); `run` (through fw::run_app) is a
// real blocking loop for programs tested in a subprocess.
//
// Threading: players, queries of the recorded state and the loop controls belong to the loop
// thread (the test's thread after `start`); `post`, `request_exit` and `on_loop_thread` may be
// called from any thread, as the Runtime contract says. A panic in a host callback reached from a
// player propagates to the test; inside `run` it ends the loop and `run` rethrows it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/app.h"
#include "platform/framework/runtime.h"

namespace fw::headless {

// Operations that a test can make fail (they answer ErrorKind::Refused).
enum class Operation {
  CreateWindow,
  CreateWebview,
  PrepareMenu,
  WindowInnerSize,
  WindowScaleFactor,
  WindowTextScale,
  FocusWindow,
  CloseWindow,
  SetWindowMenu,
  SetWebviewPosition,
  SetWebviewSize,
  SetWebviewVisible,
  CloseWebview,
  NavigateWebview,
  EvalScript,
  ReloadWebview,
  GoBackWebview,
  ShowPageNotice,
  DeliverEvent,
  OpenUri,
};

struct WindowState {
  WindowId id = 0;
  std::string label;
  std::string title;
  LogicalSize requested_size;  // the logical inner size it was created with
  std::optional<double> min_inner_width;
  std::optional<double> min_inner_height;
  PhysicalSize inner_size;  // physical; follows resize and change_scale_factor
  double scale_factor = 1.0;
  double text_scale = 1.0;  // follows change_text_scale
  std::shared_ptr<const Menu> menu;
  bool has_icon = false;
  std::optional<std::uint32_t> background;
  bool focused = false;
};

struct WebviewState {
  WebviewId id = 0;
  std::string label;
  std::string window_label;
  std::string start_url;
  std::string current_url;  // the start address, then every committed navigation
  bool local = false;
  std::vector<std::string> page_start_scripts;
  bool native_drop_handler = true;
  bool transparent_background = false;
  bool fills_window = false;
  LogicalPosition position;
  LogicalSize size;
  bool visible = true;
  std::vector<std::string> evaluated_scripts;
  std::optional<PageNotice> notice;  // shown in place of the page until a document starts
};

struct DeliveredEvent {
  std::string webview_label;
  std::string event;
  std::string payload_json;
  std::vector<std::uint64_t> listener_ids;
};

struct ShownDialog {
  std::optional<std::string> parent_label;
  std::string title;
  std::string text;
  MessageKind kind = MessageKind::Info;
  std::optional<std::pair<std::string, std::string>> buttons;
  bool answered = false;
};

enum class DialogAnswer { Accept, Decline, Dismiss };

// How a page command settled, as the page would see it.
struct CallResult {
  enum class Kind {
    Pending,   // not answered (yet)
    Resolved,  // HTTP 200: `value` is the parsed body
    Rejected,  // HTTP 400: `value` is the parsed body
    Failed,    // any other status: `value` is the body as a string
  };
  Kind kind = Kind::Pending;
  nlohmann::json value;
  SchemeResponse response;
};

// Which page-command key a played command carries.
enum class KeyChoice { Right, Wrong, Missing };

// A played page command whose answer may come later.
class PendingCall {
 public:
  bool settled() const;
  CallResult result() const;

 private:
  friend class HeadlessRuntime;
  struct Slot;
  std::shared_ptr<Slot> slot_;
};

class HeadlessRuntime final : public Runtime {
 public:
  HeadlessRuntime();
  ~HeadlessRuntime() override;

  // --- Runtime --------------------------------------------------------------------------------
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
  // Reload: like an engine, a new document starts after the current message (a notice goes).
  // Back: recorded only; there is no history here.
  Result<void> reload_webview(WebviewId webview) override;
  Result<void> go_back_webview(WebviewId webview) override;
  Result<void> show_page_notice(WebviewId webview, const PageNotice& notice) override;
  Result<void> deliver_event(WebviewId webview, std::string_view event,
                             std::string_view payload_json,
                             std::span<const std::uint64_t> listener_ids) override;
  void show_message_dialog(const MessageDialog& dialog, std::optional<WindowId> parent,
                           std::function<void(bool)> on_answer) override;
  Result<void> open_uri(std::string_view address) override;

  // --- The loop ---------------------------------------------------------------------------------
  // Makes the calling thread the loop thread, runs the setup hook, then the tasks already posted.
  // `app` must have been built on this runtime and must outlive every player call.
  void start(App& app);
  // Whether the loop runs (started and not ended), and the code it ended with.
  bool loop_running() const;
  std::optional<int> exit_code() const;
  // Runs posted tasks until none is left (tasks posted meanwhile included); returns how many ran.
  std::size_t run_pending();
  // Runs posted tasks, waiting for more, until `done` holds or the time is up; returns `done()`.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // --- What the core asked for -------------------------------------------------------------------
  std::optional<WindowState> window(std::string_view label) const;
  std::optional<WebviewState> webview(std::string_view label) const;
  std::vector<std::string> window_labels() const;   // in creation order
  std::vector<std::string> webview_labels() const;  // in creation order
  // Operations in order, e.g. "set_webview_position inst-a 68,0"; a refused one ends in
  // " (refused)".
  std::vector<std::string> log() const;
  void clear_log();
  std::vector<std::string> opened_uris() const;
  std::vector<DeliveredEvent> delivered_events() const;
  std::vector<DeliveredEvent> delivered_events(std::string_view webview_label) const;
  std::vector<ShownDialog> dialogs() const;
  // The page-command key the application wrote into its pages.
  const std::string& page_command_key() const { return key_; }

  // --- Players: the engine and the user ---------------------------------------------------------
  // A page command from the web view's page, through the real command channel. `origin` is the
  // request's Origin header: absent for the web view's own app://localhost document.
  PendingCall invoke_async(std::string_view webview_label, std::string_view command,
                           const nlohmann::json& args,
                           std::optional<std::string> origin = std::nullopt,
                           KeyChoice key = KeyChoice::Right);
  // invoke_async, then the pending tasks; Pending when no answer came by then.
  CallResult invoke(std::string_view webview_label, std::string_view command,
                    const nlohmann::json& args, std::optional<std::string> origin = std::nullopt,
                    KeyChoice key = KeyChoice::Right);
  // A command with a raw (bytes) payload instead of JSON arguments.
  CallResult invoke_bytes(std::string_view webview_label, std::string_view command,
                          std::optional<std::string> origin = std::nullopt);
  // Any request to the app scheme from the web view; nothing when it was not answered.
  std::optional<SchemeResponse> scheme_request(std::string_view webview_label,
                                               SchemeRequest request);
  // The user presses a button or a key in the web view: what its page starts next is the user's.
  void user_acts(std::string_view webview_label);
  // The page asks to print; true when the print dialog would show.
  bool request_print(std::string_view webview_label);
  // A navigation of the page's top document, started by the page itself; true when it went on
  // (then a new document starts). A routed one runs its route and is cancelled.
  bool navigate(std::string_view webview_label, std::string_view address);
  // A navigation of one of the page's frames; true when it went on (a routed one does, unrouted).
  bool navigate_frame(std::string_view webview_label, std::string_view address);
  // A new top document without a navigation decision (a reload).
  void start_document(std::string_view webview_label);
  // The process that ran the web view's page ends (a crash, the engine's memory limit).
  void end_page_process(std::string_view webview_label, PageProcessEnd end);
  bool request_new_window(std::string_view webview_label, std::string_view address);
  DownloadDecision request_download(std::string_view webview_label, std::string_view address,
                                    std::string proposed_destination);
  // The end of a download of the web view: `destination` is the path it was given.
  void finish_download(std::string_view webview_label, std::string_view address,
                       std::optional<std::string> destination, bool success);
  // The same for a web view that may have been closed meanwhile (its id from webview_id).
  void finish_download(WebviewId webview, std::string_view address,
                       std::optional<std::string> destination, bool success);
  // The id of the live web view with the label; panics when there is none.
  WebviewId webview_id(std::string_view label) const;
  void menu_event(std::string_view item_id);
  void choose_quit_item();
  void resize(std::string_view window_label, std::uint32_t width, std::uint32_t height);
  void change_scale_factor(std::string_view window_label, double factor, std::uint32_t width,
                           std::uint32_t height);
  // The user's text size changes: the window's text scale, then its TextScaleChanged event.
  void change_text_scale(std::string_view window_label, double factor);
  void window_event(std::string_view window_label, const WindowEvent& event);
  // The user closes the window: CloseRequested, then it and its web views are destroyed.
  void user_close(std::string_view window_label);
  // Answers the dialog shown as number `index` (in the order of dialogs()).
  void answer_dialog(std::size_t index, DialogAnswer answer);

  // --- Faults ---------------------------------------------------------------------------------
  void fail(Operation operation);
  void heal(Operation operation);

 private:
  enum class LoopState { NotStarted, Running, Ended };
  struct Dialog {
    ShownDialog shown;
    std::function<void(bool)> on_answer;
  };

  RuntimeHost& host() const;
  // Asks the host about a navigation of the top document and runs a route; true when it goes on.
  bool top_navigation_goes_on(WebviewId id, std::string_view address);
  nlohmann::json envelope(KeyChoice key) const;
  PendingCall send_command(std::string_view webview_label, std::string_view command,
                           const nlohmann::json& envelope, std::optional<std::string> origin);
  bool failing(Operation operation) const;  // caller holds mutex_
  void record(std::string entry);           // caller holds mutex_
  Result<void> refuse(std::string entry);   // caller holds mutex_
  WindowId window_id(std::string_view label) const;
  std::string webview_label_of(WebviewId id) const;  // caller holds mutex_
  void destroy_window(WindowId id);
  void run_task(std::function<void()>& task);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  LoopState state_ = LoopState::NotStarted;
  std::thread::id loop_thread_;
  std::optional<int> exit_code_;
  std::deque<std::function<void()>> tasks_;
  std::exception_ptr panic_;

  RuntimeHost* host_ = nullptr;
  std::string key_;
  std::map<WindowId, WindowState> windows_;
  std::map<WebviewId, WebviewState> webviews_;
  std::vector<std::string> log_;
  std::vector<std::string> opened_uris_;
  std::vector<DeliveredEvent> events_;
  std::vector<Dialog> dialogs_;
  std::set<Operation> failing_;
};

std::shared_ptr<HeadlessRuntime> new_headless_runtime();

}  // namespace fw::headless
