// The headless runtime's loop and the operations the core calls.

#include "platform/framework/runtime/headless/headless_runtime.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/core/app_core.h"

namespace fw::headless {
namespace {

// Shortest text that reads back as the same number: 68 → "68", 1212.5 → "1212.5".
std::string number_text(double value) {
  // A 32-byte buffer holds the shortest round-trip text of any double, and `to_chars` without a
  // format gives that shortest form, so 68.0 becomes "68" and 0.1 stays "0.1".
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The id goes into the message, e.g. window 3 gives "no window 3"; the web view variant below
// works the same way.
Error unknown_window(WindowId id) {
  return Error{ErrorKind::WindowNotFound, "no window " + std::to_string(id)};
}

Error unknown_webview(WebviewId id) {
  return Error{ErrorKind::WebviewNotFound, "no web view " + std::to_string(id)};
}

}  // namespace

HeadlessRuntime::HeadlessRuntime() = default;

HeadlessRuntime::~HeadlessRuntime() {
  // Tasks and dialog answers left over hold application handles; they go before the state.
  std::deque<std::function<void()>> tasks;
  std::vector<Dialog> dialogs;
  {
    std::lock_guard hold(mutex_);
    // Swapping under the lock moves the leftovers into locals that are destroyed after the lock is
    // released, so captured handles whose destructors reach back into the runtime do not block on
    // the non-recursive `mutex_`, and they go before the member state is torn down.
    tasks.swap(tasks_);
    dialogs.swap(dialogs_);
  }
}

std::shared_ptr<HeadlessRuntime> new_headless_runtime() {
  return std::make_shared<HeadlessRuntime>();
}

// Every host callback goes through here, so a player or posted task reaching the host before
// `start` or `run` has set `host_` panics instead of dereferencing null.
RuntimeHost& HeadlessRuntime::host() const {
  if (host_ == nullptr) base::panic("the headless runtime has no application yet");
  return *host_;
}

bool HeadlessRuntime::failing(Operation operation) const { return failing_.contains(operation); }

void HeadlessRuntime::record(std::string entry) { log_.push_back(std::move(entry)); }

// The caller holds `mutex_`. For the entry "create_window main" the log gets "create_window main
// (refused)" and the caller gets a Refused error reading "create_window main failed (injected)".
Result<void> HeadlessRuntime::refuse(std::string entry) {
  record(entry + " (refused)");
  return base::unexpected(Error{ErrorKind::Refused, entry + " failed (injected)"});
}

// Answers an empty string, not an error, for an id that is not a live web view.
std::string HeadlessRuntime::webview_label_of(WebviewId id) const {
  auto found = webviews_.find(id);
  return found == webviews_.end() ? std::string() : found->second.label;
}

// --- The loop ---------------------------------------------------------------------------------

Result<void> HeadlessRuntime::initialise(const Context&) { return {}; }

bool HeadlessRuntime::on_loop_thread() const {
  std::lock_guard hold(mutex_);
  // Both conditions are needed: after `request_exit` this is false even on the loop thread, and
  // before `start` or `run` no thread is the loop thread.
  return state_ == LoopState::Running && loop_thread_ == std::this_thread::get_id();
}

bool HeadlessRuntime::post(std::function<void()> task) {
  {
    std::lock_guard hold(mutex_);
    // Once the loop has Ended a task is never queued and the caller learns this from `false`;
    // before the loop starts, tasks queue up and run later in `start`, `run` or `run_pending`.
    if (state_ == LoopState::Ended) return false;
    tasks_.push_back(std::move(task));
  }
  // Notifying after the lock is released wakes a waiter in `run` or `run_until` that can take the
  // task at once.
  wake_.notify_all();
  return true;
}

void HeadlessRuntime::request_exit(int code) {
  std::deque<std::function<void()>> dropped_tasks;
  std::vector<std::function<void(bool)>> dropped_answers;
  {
    std::lock_guard hold(mutex_);
    // Only the first exit request counts: a later call keeps the first code and changes nothing.
    if (state_ == LoopState::Ended) return;
    state_ = LoopState::Ended;
    exit_code_ = code;
    dropped_tasks.swap(tasks_);
    for (Dialog& dialog : dialogs_) {
      // Dialogs stay listed for `dialogs()`, but their answer callbacks are moved out, so they can
      // no longer be answered.
      if (dialog.on_answer) dropped_answers.push_back(std::move(dialog.on_answer));
      // A moved-from `std::function` is left in an unspecified state, so it is emptied explicitly
      // to mark the dialog as unanswerable.
      dialog.on_answer = nullptr;
    }
  }
  wake_.notify_all();
  // Destroyed here, outside the lock: their owners learn that the loop is gone.
}

void HeadlessRuntime::start(App& app) {
  ApplicationHandle handle = app.handle();
  detail::AppCore& core = handle.core();
  // The application's core must call back into this very runtime, or the windows and web views
  // recorded here would not be the application's.
  if (&core.runtime() != this) base::panic("the application was built on another runtime");
  {
    std::lock_guard hold(mutex_);
    host_ = &core;
    // The key is copied so `page_command_key()` can answer it without reaching the core.
    key_ = core.page_command_key;
    loop_thread_ = std::this_thread::get_id();
    state_ = LoopState::Running;
  }
  // The setup hook runs without `mutex_` held, since it calls runtime operations that lock it. The
  // tasks it or earlier callers posted then run at once.
  host().on_ready();
  run_pending();
}

int HeadlessRuntime::run(RuntimeHost& host) {
  {
    std::lock_guard hold(mutex_);
    host_ = &host;
    // The key is only known when the host is the framework's core; any other host leaves `key_` as
    // it was.
    if (auto* core = dynamic_cast<detail::AppCore*>(&host)) key_ = core->page_command_key;
    loop_thread_ = std::this_thread::get_id();
    // Unlike `start`, an exit requested earlier is kept: the state moves to Running only from
    // NotStarted, so `run` then returns that exit's code without running anything.
    if (state_ == LoopState::NotStarted) state_ = LoopState::Running;
  }
  // An exit asked for before the loop ran ends it before the setup hook.
  if (loop_running()) {
    // Going through `run_task` lets a panic in the setup hook end the loop and be rethrown by
    // `run`, like any task's.
    std::function<void()> ready = [this] { host_->on_ready(); };
    run_task(ready);
  }
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock hold(mutex_);
      // Ended takes priority over queued tasks. `request_exit` has already taken the queue, so
      // nothing queued at exit runs.
      wake_.wait(hold, [this] { return state_ == LoopState::Ended || !tasks_.empty(); });
      if (state_ == LoopState::Ended) break;
      // The task is taken under the lock but runs outside it, so it can post further tasks or
      // request the exit.
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    run_task(task);
  }
  std::lock_guard hold(mutex_);
  // `std::exchange` clears the stored panic so a later `run` does not rethrow it again. The code
  // is 0 only if none was ever recorded.
  if (panic_) std::rethrow_exception(std::exchange(panic_, nullptr));
  return exit_code_.value_or(0);
}

// Only `base::Panic` is caught, and any other exception leaves `run`. The first panic is kept over
// later ones. Its exit code `kExitPanic` is ignored when an exit was already requested.
void HeadlessRuntime::run_task(std::function<void()>& task) {
  try {
    task();
  } catch (const base::Panic&) {
    {
      std::lock_guard hold(mutex_);
      if (!panic_) panic_ = std::current_exception();
    }
    request_exit(base::kExitPanic);
  }
  // Destroys the callable and its captures right after it ran or panicked, on the loop thread.
  task = nullptr;
}

bool HeadlessRuntime::loop_running() const {
  std::lock_guard hold(mutex_);
  return state_ == LoopState::Running;
}

std::optional<int> HeadlessRuntime::exit_code() const {
  std::lock_guard hold(mutex_);
  return exit_code_;
}

// Tasks run directly rather than through `run_task`, so a panic reaches the test that called this.
// The loop stops as soon as the state leaves Running, so a task that requests the exit ends the
// batch. Before `start` it runs nothing and returns 0.
std::size_t HeadlessRuntime::run_pending() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard hold(mutex_);
      if (state_ != LoopState::Running || tasks_.empty()) return ran;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    ++ran;
  }
}

bool HeadlessRuntime::run_until(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
  // The deadline is fixed once for the whole call, so time spent running tasks counts against it.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    run_pending();
    if (done()) return true;
    std::unique_lock hold(mutex_);
    // Waits only when `done` is still false, and wakes for a new task, for the loop leaving
    // Running, or at the deadline. With no tasks and `done` never true, it returns false after the
    // timeout.
    bool woken = wake_.wait_until(
        hold, deadline, [this] { return !tasks_.empty() || state_ != LoopState::Running; });
    // At the deadline `wait_until` returns the predicate's value, so false means no task came.
    // `done` gets one last check without running anything more.
    if (!woken) {
      hold.unlock();
      return done();
    }
    if (state_ != LoopState::Running) {
      hold.unlock();
      return done();
    }
  }
}

// --- Windows
// --------------------------------------------------------------------------------------

Result<void> HeadlessRuntime::create_window(WindowId id, const WindowSpec& description) {
  std::lock_guard hold(mutex_);
  // The fault is checked before any state changes, so a refused create leaves no window behind.
  if (failing(Operation::CreateWindow)) return refuse("create_window " + description.label);
  WindowState window;
  window.id = id;
  window.label = description.label;
  window.title = description.title;
  window.requested_size = description.inner_size;
  window.min_inner_width = description.min_inner_width;
  window.min_inner_height = description.min_inner_height;
  // Starting at scale factor 1.0, the physical size is the logical size rounded to the nearest
  // pixel, halves away from zero: 800.4 x 600.5 becomes 800 x 601.
  window.inner_size =
      PhysicalSize{static_cast<std::uint32_t>(std::lround(description.inner_size.width)),
                   static_cast<std::uint32_t>(std::lround(description.inner_size.height))};
  window.menu = description.menu;
  window.has_icon = description.icon.has_value();
  window.background = description.background;
  // An id used twice replaces the earlier window's state.
  windows_[id] = std::move(window);
  record("create_window " + description.label);
  return {};
}

Result<PhysicalSize> HeadlessRuntime::window_inner_size(WindowId id) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(id);
  // The id is checked before the fault, so an unknown window answers WindowNotFound even while
  // this operation is set to fail.
  if (found == windows_.end()) return base::unexpected(unknown_window(id));
  if (failing(Operation::WindowInnerSize)) {
    // `refuse` still logs the refused entry; its `Result<void>` error is moved into a result of
    // the value type.
    return base::unexpected(refuse("window_inner_size " + found->second.label).error());
  }
  return found->second.inner_size;
}

Result<double> HeadlessRuntime::window_scale_factor(WindowId id) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(id);
  if (found == windows_.end()) return base::unexpected(unknown_window(id));
  if (failing(Operation::WindowScaleFactor)) {
    return base::unexpected(refuse("window_scale_factor " + found->second.label).error());
  }
  return found->second.scale_factor;
}

Result<double> HeadlessRuntime::window_text_scale(WindowId id) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(id);
  if (found == windows_.end()) return base::unexpected(unknown_window(id));
  if (failing(Operation::WindowTextScale)) {
    return base::unexpected(refuse("window_text_scale " + found->second.label).error());
  }
  return found->second.text_scale;
}

Result<void> HeadlessRuntime::focus_window(WindowId id) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(id);
  if (found == windows_.end()) return base::unexpected(unknown_window(id));
  std::string entry = "focus_window " + found->second.label;
  if (failing(Operation::FocusWindow)) return refuse(entry);
  // Focus is exclusive: the chosen window ends focused and every other one unfocused.
  for (auto& [other, window] : windows_) window.focused = other == id;
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::close_window(WindowId id) {
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(id);
    if (found == windows_.end()) return base::unexpected(unknown_window(id));
    std::string entry = "close_window " + found->second.label;
    if (failing(Operation::CloseWindow)) return refuse(entry);
    record(entry);
  }
  // The close happens after the current message, as a window system delivers it.
  post([this, id] { destroy_window(id); });
  return {};
}

Result<void> HeadlessRuntime::set_window_menu(WindowId id, std::shared_ptr<const Menu> menu) {
  std::lock_guard hold(mutex_);
  auto found = windows_.find(id);
  if (found == windows_.end()) return base::unexpected(unknown_window(id));
  std::string entry = "set_window_menu " + found->second.label;
  if (failing(Operation::SetWindowMenu)) return refuse(entry);
  found->second.menu = std::move(menu);
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::prepare_menu(const MenuItem& item) {
  std::lock_guard hold(mutex_);
  // It needs no window; only the item's id is logged.
  std::string entry = "prepare_menu " + item.id;
  if (failing(Operation::PrepareMenu)) return refuse(entry);
  record(entry);
  return {};
}

void HeadlessRuntime::destroy_window(WindowId id) {
  // Asking for the host first panics before any state is touched when no host is set.
  RuntimeHost& target = host();
  {
    std::lock_guard hold(mutex_);
    if (!windows_.contains(id)) return;
  }
  // The host's handler runs without the lock, so it can call runtime operations. The window is
  // looked up again afterwards because the handler may already have removed it.
  target.on_window_event(id, WindowEvent{WindowEvent::Kind::CloseRequested});
  {
    std::lock_guard hold(mutex_);
    auto found = windows_.find(id);
    if (found == windows_.end()) return;
    std::string label = found->second.label;
    windows_.erase(found);
    // Web views belong to their window by label, so each one whose `window_label` matches goes
    // with it; no `on_webview_destroyed` is sent for them here.
    std::erase_if(webviews_, [&](const auto& entry) { return entry.second.window_label == label; });
    record("window_destroyed " + label);
  }
  target.on_window_event(id, WindowEvent{WindowEvent::Kind::Destroyed});
  target.on_window_destroyed(id);
}

// --- Web views --------------------------------------------------------------------------------

Result<void> HeadlessRuntime::create_webview(WindowId window, WebviewId id,
                                             const WebviewSpec& description) {
  std::lock_guard hold(mutex_);
  auto parent = windows_.find(window);
  if (parent == windows_.end()) return base::unexpected(unknown_window(window));
  // An unknown parent answers WindowNotFound before the fault check. The entry reads like
  // "create_webview inst-a in main".
  std::string entry = "create_webview " + description.label + " in " + parent->second.label;
  if (failing(Operation::CreateWebview)) return refuse(entry);
  WebviewState webview;
  webview.id = id;
  webview.label = description.label;
  webview.window_label = parent->second.label;
  webview.start_url = description.start_url;
  // `current_url` starts as the start address; committed navigations replace it later.
  webview.current_url = description.start_url;
  webview.local = description.local;
  webview.page_start_scripts = description.page_start_scripts;
  webview.native_drop_handler = description.native_drop_handler;
  webview.transparent_background = description.transparent_background;
  webview.fills_window = description.fills_window;
  webview.position = description.position;
  webview.size = description.size;
  webviews_[id] = std::move(webview);
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::set_webview_position(WebviewId id, LogicalPosition position) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  std::string entry = "set_webview_position " + found->second.label + " " +
                      number_text(position.x) + "," + number_text(position.y);
  if (failing(Operation::SetWebviewPosition)) return refuse(entry);
  found->second.position = position;
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::set_webview_size(WebviewId id, LogicalSize size) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  // For a size of 800 by 600.5 the entry reads "set_webview_size inst-a 800x600.5".
  std::string entry = "set_webview_size " + found->second.label + " " + number_text(size.width) +
                      "x" + number_text(size.height);
  if (failing(Operation::SetWebviewSize)) return refuse(entry);
  found->second.size = size;
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::set_webview_visible(WebviewId id, bool visible) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  std::string entry = (visible ? "show_webview " : "hide_webview ") + found->second.label;
  if (failing(Operation::SetWebviewVisible)) return refuse(entry);
  found->second.visible = visible;
  record(entry);
  return {};
}

// Raising and redrawing have no Operation to fail on; they only check the id and log.
Result<void> HeadlessRuntime::raise_webview(WebviewId id) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  record("raise_webview " + found->second.label);
  return {};
}

Result<void> HeadlessRuntime::redraw_webview(WebviewId id) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  record("redraw_webview " + found->second.label);
  return {};
}

Result<void> HeadlessRuntime::close_webview(WebviewId id) {
  {
    std::lock_guard hold(mutex_);
    auto found = webviews_.find(id);
    if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
    std::string entry = "close_webview " + found->second.label;
    if (failing(Operation::CloseWebview)) return refuse(entry);
    // Unlike a window, the web view is gone at once; only the host's notice waits for a posted
    // task.
    webviews_.erase(found);
    record(entry);
  }
  post([this, id] { host().on_webview_destroyed(id); });
  return {};
}

Result<void> HeadlessRuntime::navigate_webview(WebviewId id, std::string_view address) {
  {
    std::lock_guard hold(mutex_);
    auto found = webviews_.find(id);
    if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
    std::string entry = "navigate_webview " + found->second.label + " " + std::string(address);
    if (failing(Operation::NavigateWebview)) return refuse(entry);
    record(entry);
  }
  // Like an engine: the load is decided and committed after the current message.
  post([this, id, target = std::string(address)] {
    // The posted task re-asks for the navigation decision, where a route may cancel it. It looks
    // the web view up again because it may have closed in between.
    if (!top_navigation_goes_on(id, target)) return;
    {
      std::lock_guard hold(mutex_);
      auto found = webviews_.find(id);
      if (found == webviews_.end()) return;
      found->second.current_url = target;
      // A committed load replaces any notice shown in place of the page before the host hears that
      // the document started.
      found->second.notice.reset();
    }
    host().on_document_started(id);
  });
  return {};
}

Result<void> HeadlessRuntime::eval_script(WebviewId id, std::string_view script) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  std::string entry = "eval_script " + found->second.label;
  if (failing(Operation::EvalScript)) return refuse(entry);
  // Scripts are not run, only kept in order for queries.
  found->second.evaluated_scripts.emplace_back(script);
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::deliver_event(WebviewId id, std::string_view event,
                                            std::string_view payload_json,
                                            std::span<const std::uint64_t> listener_ids) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  std::string entry = "deliver_event " + found->second.label + " " + std::string(event);
  if (failing(Operation::DeliverEvent)) return refuse(entry);
  // The listener ids are copied because the span's storage belongs to the caller.
  events_.push_back(DeliveredEvent{found->second.label,
                                   std::string(event),
                                   std::string(payload_json),
                                   {listener_ids.begin(), listener_ids.end()}});
  record(entry);
  return {};
}

// --- Dialogs and the system
// ------------------------------------------------------------------------

void HeadlessRuntime::show_message_dialog(const MessageDialog& dialog,
                                          std::optional<WindowId> parent,
                                          std::function<void(bool)> on_answer) {
  std::lock_guard hold(mutex_);
  ShownDialog shown;
  if (parent) {
    auto found = windows_.find(*parent);
    // A parent id that names no window leaves `parent_label` empty instead of failing; this
    // operation cannot fail or be made to.
    if (found != windows_.end()) shown.parent_label = found->second.label;
  }
  shown.title = dialog.title;
  shown.text = dialog.text;
  shown.kind = dialog.kind;
  shown.buttons = dialog.buttons;
  // The answer callback is kept with the dialog until it is answered or `request_exit` takes it.
  dialogs_.push_back(Dialog{std::move(shown), std::move(on_answer)});
  record("show_message_dialog " + dialog.title);
}

Result<void> HeadlessRuntime::open_uri(std::string_view address) {
  std::lock_guard hold(mutex_);
  std::string entry = "open_uri " + std::string(address);
  if (failing(Operation::OpenUri)) return refuse(entry);
  opened_uris_.emplace_back(address);
  record(entry);
  return {};
}

void HeadlessRuntime::fail(Operation operation) {
  std::lock_guard hold(mutex_);
  // Because the set holds each operation once, repeating `fail` changes nothing; the fault lasts
  // until `heal`.
  failing_.insert(operation);
}

void HeadlessRuntime::heal(Operation operation) {
  std::lock_guard hold(mutex_);
  failing_.erase(operation);
}

}  // namespace fw::headless
