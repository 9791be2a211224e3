#pragma once

// The framework's application object behind every ApplicationHandle: what the builder assembled,
// the label registries of windows and web views, and the runtime's host callbacks.
//
// Ownership: an App and every ApplicationHandle share one AppCore. Records of windows and web views
// point back to it weakly, so a WindowRef or WebviewRef kept after the application is gone fails
// cleanly. Handlers stored in records may hold ApplicationHandles; the records drop them when the
// runtime reports the object destroyed, and `release_all` drops everything when the App goes.
//
// Threading: the fields under "immutable after build" are written only by build_app and
// release_all (both on the thread that owns the App). The registry is behind its own lock; the lock
// is never held while the runtime or a handler runs, since either may call back into the core.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/framework/app.h"
#include "platform/framework/context.h"
#include "platform/framework/core/user_actions.h"
#include "platform/framework/menu.h"
#include "platform/framework/runtime.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"

namespace fw::detail {

struct WindowRecord : std::enable_shared_from_this<WindowRecord> {
  WindowId id = 0;
  std::string label;
  std::weak_ptr<AppCore> app;
  // Guarded by the registry lock.
  bool alive = true;
  std::vector<std::shared_ptr<const WindowEventHandler>> event_handlers;
};

// A page's subscription to one event name (plugin:event|listen).
struct Listener {
  std::string event;
  std::uint64_t id = 0;
};

struct WebviewRecord : std::enable_shared_from_this<WebviewRecord> {
  WebviewId id = 0;
  std::string label;
  std::shared_ptr<WindowRecord> window;
  bool local = false;
  std::weak_ptr<AppCore> app;
  // Guarded by the registry lock; dropped when the web view goes.
  bool alive = true;
  std::shared_ptr<const NavigationHandler> navigation_handler;
  std::shared_ptr<const NewWindowHandler> new_window_handler;
  std::shared_ptr<DownloadHandler> download_handler;
  std::shared_ptr<const PageProcessHandler> page_process_handler;
  std::vector<Listener> listeners;  // of the current top document
  // Guarded by the registry lock: the user's action, spent by what the page starts outside itself.
  UserActions user_actions;
};

// A web view's allowed downloads that have not ended yet, and the handler that allowed them: their
// end is reported to it even after the web view has gone (a viewer window closes soon after it
// starts a download).
struct RunningDownloads {
  std::shared_ptr<WebviewRecord> webview;
  std::shared_ptr<DownloadHandler> handler;
  std::size_t count = 0;
};

struct Registry {
  bool closed = false;  // release_all ran: nothing may be created any more
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows_by_label;
  std::map<WindowId, std::shared_ptr<WindowRecord>> windows;
  std::map<std::string, std::shared_ptr<WebviewRecord>, std::less<>> webviews_by_label;
  std::map<WebviewId, std::shared_ptr<WebviewRecord>> webviews;
  std::map<WebviewId, RunningDownloads> running_downloads;
  std::shared_ptr<const Menu> app_menu;
  std::uint64_t next_object_id = 1;
  std::uint64_t next_menu_id = 1;
  std::uint64_t next_popup_number = 0;
};

Error loop_gone_error();

class AppCore : public RuntimeHost, public std::enable_shared_from_this<AppCore> {
 public:
  AppCore(std::shared_ptr<Runtime> runtime, Context context);

  ApplicationHandle handle() { return ApplicationHandle(shared_from_this()); }
  Runtime& runtime() const { return *runtime_; }
  const Context& context() const { return context_; }
  base::Mutex<Registry>& registry() { return registry_; }

  // Immutable after build.
  std::string page_command_key;
  std::vector<Plugin> plugins;
  std::map<std::string, std::shared_ptr<void>, std::less<>> plugin_states;
  CommandHandler command_handler;
  SetupHook setup_hook;
  std::vector<MenuEventHandler> menu_handlers;
  std::map<std::type_index, std::shared_ptr<void>> managed_states;
  std::unique_ptr<PathService> paths;

  std::atomic<bool> restart_requested{false};

  // Drops windows, web views, handlers, plugins and managed state, and ends the loop; the App's
  // destructor calls it so that no handle kept in a handler holds the application alive.
  void release_all();

  // Runs `body` on the loop thread: at once on it, else posted and awaited. EventLoopGone when the
  // loop has ended or ends before the task runs.
  template <class T, class F>
  Result<T> call_on_loop(F body);
  // Runs `body` at once on the loop thread (its result returned), else posts it and returns once
  // posted (EventLoopGone when the loop has ended).
  template <class F>
  Result<void> run_or_post(F body);

  // Registry helpers (take the lock themselves).
  std::shared_ptr<WindowRecord> window_record(WindowId id);
  std::shared_ptr<WebviewRecord> webview_record(WebviewId id);
  bool window_alive(const WindowRecord& record);
  bool webview_alive(const WebviewRecord& record);
  std::string next_menu_id();

  // The scripts a new web view runs at document start, in order.
  std::vector<std::string> page_start_scripts(bool local,
                                              const std::vector<std::string>& own) const;

  // Web-view creation shared by add_child_webview, create_window_with_webview and allowed new
  // windows. Loop thread only.
  Result<WindowRef> create_window_now(const WindowBuilder& builder);
  Result<WebviewRef> create_webview_now(const std::shared_ptr<WindowRecord>& window,
                                        WebviewBuilder&& builder, LogicalPosition position,
                                        LogicalSize size, bool fills_window);
  // Forgets a window (and its web views) or a web view; the runtime object is left alone.
  void forget_window(WindowId id);
  void forget_webview(WebviewId id);
  // Spends the user's recent action in the web view (User), or tells that there is none (Page).
  StartedBy take_user_action(WebviewId webview);

  // RuntimeHost.
  void on_ready() override;
  void on_scheme_request(WebviewId webview, SchemeRequest request,
                         std::function<void(SchemeResponse)> respond) override;
  void on_user_action(WebviewId webview) override;
  bool on_print_requested(WebviewId webview) override;
  NavigationVerdict on_navigation(WebviewId webview, std::string_view address) override;
  bool on_new_window(WebviewId webview, std::string_view address) override;
  DownloadDecision on_download_requested(WebviewId webview, std::string_view address,
                                         std::string proposed_destination) override;
  void on_download_finished(WebviewId webview, std::string_view address,
                            std::optional<std::string> destination, bool success) override;
  void on_document_started(WebviewId webview) override;
  void on_page_process_ended(WebviewId webview, PageProcessEnd end) override;
  void on_menu_event(std::string_view item_id) override;
  void on_window_event(WindowId window, const WindowEvent& event) override;
  void on_window_destroyed(WindowId window) override;
  void on_webview_destroyed(WebviewId webview) override;
  void on_quit_requested() override;

 private:
  std::shared_ptr<Runtime> runtime_;
  Context context_;
  base::Mutex<Registry> registry_;
};

// The one-slot channel between a thread that waits and the task that answers it on the loop.
template <class T>
class LoopAnswer {
 public:
  void set(Result<T> value) {
    {
      std::lock_guard hold(mutex_);
      if (value_) return;
      value_.emplace(std::move(value));
    }
    ready_.notify_all();
  }
  Result<T> wait() {
    std::unique_lock hold(mutex_);
    ready_.wait(hold, [this] { return value_.has_value(); });
    return std::move(*value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<Result<T>> value_;
};

// Answers EventLoopGone when the task that owns it is destroyed without having answered.
template <class T>
class LoopPromise {
 public:
  explicit LoopPromise(std::shared_ptr<LoopAnswer<T>> answer) : answer_(std::move(answer)) {}
  LoopPromise(const LoopPromise&) = delete;
  LoopPromise& operator=(const LoopPromise&) = delete;
  ~LoopPromise() { answer_->set(base::unexpected(loop_gone_error())); }
  void set(Result<T> value) { answer_->set(std::move(value)); }

 private:
  std::shared_ptr<LoopAnswer<T>> answer_;
};

template <class T, class F>
Result<T> AppCore::call_on_loop(F body) {
  if (runtime_->on_loop_thread()) return body();
  auto answer = std::make_shared<LoopAnswer<T>>();
  auto promise = std::make_shared<LoopPromise<T>>(answer);
  bool posted =
      runtime_->post([promise, body = std::move(body)]() mutable { promise->set(body()); });
  if (!posted) return base::unexpected(loop_gone_error());
  promise.reset();  // only the task keeps it now
  return answer->wait();
}

template <class F>
Result<void> AppCore::run_or_post(F body) {
  if (runtime_->on_loop_thread()) return body();
  bool posted = runtime_->post([body = std::move(body)]() mutable { (void)body(); });
  if (!posted) return base::unexpected(loop_gone_error());
  return {};
}

// The core of a handle, shared; for records that keep a weak link.
inline std::shared_ptr<AppCore> shared_core(const ApplicationHandle& app) {
  return app.core().shared_from_this();
}

}  // namespace fw::detail
