#include "platform/framework/runtime/gtk/gtk_runtime.h"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/runtime/gtk/compositing.h"
#include "platform/framework/runtime/gtk/display_loss.h"
#include "platform/framework/runtime/gtk/end_signals.h"
#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/sandbox.h"
#include "platform/framework/runtime/gtk/web_process_folder.h"

namespace fw {

std::shared_ptr<Runtime> new_gtk_runtime(GtkRuntimeOptions options) {
  return std::make_shared<gtk::GtkRuntime>(std::move(options));
}

namespace gtk {

namespace {

// How long a start waits for the session bus to settle whether another copy runs: a running copy
// answers within milliseconds; one that does not answer within this time is taken as hung.
constexpr std::chrono::milliseconds kSessionClaimSettleTime{2000};

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkRuntime::GtkRuntime(GtkRuntimeOptions options)
    : options_(std::move(options)), loop_(g_main_loop_new(nullptr, FALSE)) {}

GtkRuntime::~GtkRuntime() {
  // Native objects may outlive the runtime (the process usually ends first); they must not call
  // back into it.
  host_ = nullptr;
  for (auto& [id, webview] : webviews_) {
    g_signal_handlers_disconnect_by_data(webview->view, webview.get());
  }
  for (auto& [id, window] : windows_) {
    g_signal_handlers_disconnect_by_data(window->window, window.get());
    g_signal_handlers_disconnect_by_data(window->client, window.get());
    stop_awaiting_first_frame(*window);
  }
  if (web_context_ != nullptr) g_signal_handlers_disconnect_by_data(web_context_, this);
  if (print_dialog_ != nullptr) g_signal_handlers_disconnect_by_data(print_dialog_, this);
  g_cancellable_cancel(lifetime_);
  g_object_unref(lifetime_);
  {
    std::lock_guard lock(loop_mutex_);
    if (tasks_source_ != 0) g_source_remove(tasks_source_);
    tasks_source_ = 0;
  }
  g_main_loop_unref(loop_);
}

Result<void> GtkRuntime::initialise(const Context& context) {
  {
    std::lock_guard lock(loop_mutex_);
    loop_thread_ = std::this_thread::get_id();
  }
  if (web_context_ != nullptr) {
    return base::unexpected(Error{ErrorKind::Refused, "the runtime serves one application"});
  }
  // Looked for first: an installation that lacks it says so even where no display is open.
  auto extension_folder = options_.web_process_extension_folder
                              ? Result<std::string>(*options_.web_process_extension_folder)
                              : web_process_folder();
  if (!extension_folder) return base::unexpected(std::move(extension_folder).error());
  // Chosen before any thread starts, since the choice may set the engine's variable.
  Compositing compositing =
      compositing_for(kDrmDeviceFolder, std::getenv(kDisableCompositingVariable));
  compositing_exported_ = export_compositing_choice(compositing);
  // The text of the window's menu bar will want fontconfig's configuration: the font map reads it
  // on a thread of its own, meanwhile.
  (void)pango_cairo_font_map_get_default();
  // Before GTK opens the display, which takes the startup id out of the environment.
  LaunchTokens tokens = launch_tokens_from_environment();
  // Started first: the check runs while the display is opened and the session claimed.
  SandboxCheck sandbox;
  if (!gtk_init_check(nullptr, nullptr)) {
    return base::unexpected(Error{ErrorKind::Refused, "cannot open the display"});
  }
  say_when_the_display_is_lost(
      context.config.product_name.empty() ? "" : context.config.product_name + ": ");
  claim_ = std::make_unique<SessionClaim>(context.config.identifier, std::move(tokens),
                                          kSessionClaimSettleTime);
  // A copy that hands over in `run` needs no engine.
  if (claim_->held_elsewhere()) return {};
  claim_->on_later_start([this](const LaunchTokens& later) { bring_first_window_forward(later); });
  auto made = make_web_context(*this, context, *extension_folder, sandbox);
  if (!made) return base::unexpected(std::move(made).error());
  web_context_ = *made;
  settings_ = make_web_settings(compositing);
  if (context.default_window_icon) {
    if (GdkPixbuf* icon = pixbuf_of(*context.default_window_icon)) {
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
  }
  return {};
}

int GtkRuntime::run(RuntimeHost& host) {
  bool exit_before_start = false;
  {
    std::lock_guard lock(loop_mutex_);
    if (loop_state_ != LoopState::NotStarted) base::panic("the event loop runs only once");
    loop_thread_ = std::this_thread::get_id();
    loop_state_ = LoopState::Running;
    exit_before_start = exit_code_.has_value();
  }
  if (claim_ && claim_->held_elsewhere()) {
    // Another copy runs in this session: it comes forward, and this one ends without a window.
    claim_->hand_over();
    end_loop();
    return 0;
  }
  host_ = &host;
  // A signal to end ends the program as its quit does, and then by that signal (end_signals.h).
  EndSignals end_signals([this] { request_exit(0); });
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        static_cast<GtkRuntime*>(self)->call_host_void([](RuntimeHost& h) { h.on_ready(); });
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  if (!exit_before_start) g_main_loop_run(loop_);
  // The windows stay until the process ends; their pages' processes end now.
  end_page_processes();
  if (claim_) claim_->release();
  end_loop();
  host_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
  end_signals.end_by_received_signal();
  std::lock_guard lock(loop_mutex_);
  return exit_code_.value_or(0);
}

void GtkRuntime::end_page_processes() {
  for (auto& [id, webview] : webviews_) end_page_process(*webview);
}

void GtkRuntime::end_loop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(loop_mutex_);
    loop_state_ = LoopState::Ended;
    dropped.swap(tasks_);
    if (tasks_source_ != 0) g_source_remove(tasks_source_);
    tasks_source_ = 0;
  }
  // Destroyed outside the lock: a task's captures may post again (and are refused).
  dropped.clear();
  auto answers = std::move(pending_answers_);
  pending_answers_.clear();
  answers.clear();
}

bool GtkRuntime::on_loop_thread() const {
  std::lock_guard lock(loop_mutex_);
  return std::this_thread::get_id() == loop_thread_;
}

bool GtkRuntime::post(std::function<void()> task) {
  std::lock_guard lock(loop_mutex_);
  if (loop_state_ == LoopState::Ended) return false;
  tasks_.push_back(std::move(task));
  if (tasks_source_ == 0) {
    tasks_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, run_posted_tasks, this, nullptr);
  }
  return true;
}

gboolean GtkRuntime::run_posted_tasks(gpointer data) {
  auto& self = *static_cast<GtkRuntime*>(data);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self.loop_mutex_);
    batch.swap(self.tasks_);
    self.tasks_source_ = 0;
  }
  while (!batch.empty()) {
    {
      std::lock_guard lock(self.loop_mutex_);
      if (self.quitting_) break;
    }
    if (self.failure_) break;
    auto task = std::move(batch.front());
    batch.pop_front();
    self.guarded(task);
  }
  if (!batch.empty()) {
    // The loop is ending: what did not run waits for end_loop, which destroys it.
    std::lock_guard lock(self.loop_mutex_);
    for (auto it = batch.rbegin(); it != batch.rend(); ++it) self.tasks_.push_front(std::move(*it));
  }
  return G_SOURCE_REMOVE;
}

void GtkRuntime::request_exit(int code) {
  {
    std::lock_guard lock(loop_mutex_);
    if (!exit_code_) exit_code_ = code;
    quitting_ = true;
  }
  // An idle source rather than a bare quit: a quit before the loop runs would be lost.
  g_idle_add_full(G_PRIORITY_HIGH, quit_loop, g_main_loop_ref(loop_),
                  reinterpret_cast<GDestroyNotify>(g_main_loop_unref));
}

void GtkRuntime::keep_failure(std::exception_ptr failure) {
  if (!failure_) failure_ = std::move(failure);
  {
    std::lock_guard lock(loop_mutex_);
    quitting_ = true;
  }
  g_main_loop_quit(loop_);
}

void GtkRuntime::bring_first_window_forward(const LaunchTokens& tokens) {
  for (auto& [id, window] : windows_) {
    if (window->closing) continue;
    // Starting the program again is the user's request for its window, as a focus request is; the
    // launcher's token of that start lets compositors that demand one raise it.
    present_with_launch_tokens(window->window, tokens);
    (void)focus_window(id);
    return;
  }
}

NativeWindow* GtkRuntime::find_window(WindowId id) {
  auto found = windows_.find(id);
  return found == windows_.end() ? nullptr : found->second.get();
}

NativeWebview* GtkRuntime::find_webview(WebviewId id) {
  auto found = webviews_.find(id);
  return found == webviews_.end() ? nullptr : found->second.get();
}

WebviewId GtkRuntime::webview_id_of(WebKitWebView* view) const {
  if (view == nullptr) return 0;
  auto id = static_cast<WebviewId>(
      reinterpret_cast<std::uintptr_t>(g_object_get_data(G_OBJECT(view), kWebviewIdKey)));
  return webviews_.contains(id) ? id : 0;
}

Result<void> GtkRuntime::open_uri(std::string_view address) {
  if (options_.open_uri) return options_.open_uri(address);
  std::string uri(address);
  GError* error = nullptr;
  GAppLaunchContext* launch = launch_context_for_others(compositing_exported_);
  bool launched = g_app_info_launch_default_for_uri(uri.c_str(), launch, &error);
  if (launch != nullptr) g_object_unref(launch);
  if (!launched) {
    std::string message = error != nullptr ? error->message : "no handler";
    g_clear_error(&error);
    return base::unexpected(Error{ErrorKind::Refused, std::move(message)});
  }
  return {};
}

}  // namespace gtk
}  // namespace fw
