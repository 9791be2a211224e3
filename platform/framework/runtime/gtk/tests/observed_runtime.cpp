/*
 * Sits between the framework and a real GTK runtime so that a test learns of the running
 * application. ObservedRuntime passes every Runtime operation on to the runtime that
 * new_gtk_runtime built. In run it puts an ObservedHost in front of the framework's host.
 * ObservedHost passes every host call on too, and after passing on on_ready it looks for the
 * framework's core behind the host and hands its application handle to the test's callback.
 * real_runtime undoes the wrapping for probes that need the GTK runtime itself.
 */
#include "platform/framework/runtime/gtk/tests/observed_runtime.h"

#include "platform/framework/core/app_core.h"

namespace fw::gtk::testing {
namespace {

// Passes every host call on; after the first on_ready the test learns of the application.
class ObservedHost final : public RuntimeHost {
 public:
  // The inner host is only referenced. It is the host given to ObservedRuntime::run, and it
  // outlives this object, which lives on run's stack.
  ObservedHost(RuntimeHost& inner, ReadyCallback on_ready)
      : inner_(inner), on_ready_(std::move(on_ready)) {}

  // Passes the call on first, so the test's callback runs only after the framework has handled
  // readiness, on the same loop thread.
  void on_ready() override {
    inner_.on_ready();
    // The core is the host the framework hands to its runtime.
    auto* core = dynamic_cast<detail::AppCore*>(&inner_);
    // The callback runs only when the inner host is the framework's AppCore and the callback is
    // not empty. Any other host leaves it uncalled.
    if (core != nullptr && on_ready_) on_ready_(core->handle());
  }
  // This and the following overrides pass every argument on unchanged, moving the by-value ones
  // (request, responder, strings) along, and return the inner host's answer as it is.
  void on_scheme_request(WebviewId webview, SchemeRequest request,
                         std::function<void(SchemeResponse)> respond) override {
    inner_.on_scheme_request(webview, std::move(request), std::move(respond));
  }
  void on_user_action(WebviewId webview) override { inner_.on_user_action(webview); }
  bool on_print_requested(WebviewId webview) override { return inner_.on_print_requested(webview); }
  NavigationVerdict on_navigation(WebviewId webview, std::string_view address) override {
    return inner_.on_navigation(webview, address);
  }
  bool on_new_window(WebviewId webview, std::string_view address) override {
    return inner_.on_new_window(webview, address);
  }
  DownloadDecision on_download_requested(WebviewId webview, std::string_view address,
                                         std::string proposed_destination) override {
    return inner_.on_download_requested(webview, address, std::move(proposed_destination));
  }
  void on_download_finished(WebviewId webview, std::string_view address,
                            std::optional<std::string> destination, bool success) override {
    inner_.on_download_finished(webview, address, std::move(destination), success);
  }
  void on_document_started(WebviewId webview) override { inner_.on_document_started(webview); }
  void on_page_process_ended(WebviewId webview, PageProcessEnd end) override {
    inner_.on_page_process_ended(webview, end);
  }
  void on_menu_event(std::string_view item_id) override { inner_.on_menu_event(item_id); }
  void on_window_event(WindowId window, const WindowEvent& event) override {
    inner_.on_window_event(window, event);
  }
  void on_window_destroyed(WindowId window) override { inner_.on_window_destroyed(window); }
  void on_webview_destroyed(WebviewId webview) override { inner_.on_webview_destroyed(webview); }
  void on_quit_requested() override { inner_.on_quit_requested(); }

 private:
  // Not owned: the framework's host, which must stay alive for as long as the inner runtime may
  // call this wrapper.
  RuntimeHost& inner_;
  ReadyCallback on_ready_;
};

// Shares ownership of the real runtime and keeps the test's callback until run moves it into that
// run's ObservedHost.
class ObservedRuntime final : public Runtime {
 public:
  ObservedRuntime(std::shared_ptr<Runtime> inner, ReadyCallback on_ready)
      : inner_(std::move(inner)), on_ready_(std::move(on_ready)) {}

  // Used by real_runtime to reach the GTK runtime behind the wrapper.
  Runtime& inner() const { return *inner_; }

  Result<void> initialise(const Context& context) override { return inner_->initialise(context); }
  int run(RuntimeHost& host) override {
    // on_ready_ is moved into the wrapper host here, so only the first run carries the callback. A
    // later run would hand the inner runtime a host whose callback is empty.
    ObservedHost observed(host, std::move(on_ready_));
    return inner_->run(observed);
  }
  // The remaining operations go straight to the inner runtime, with its results and errors
  // returned unchanged.
  bool on_loop_thread() const override { return inner_->on_loop_thread(); }
  bool post(std::function<void()> task) override { return inner_->post(std::move(task)); }
  void request_exit(int code) override { inner_->request_exit(code); }

  Result<void> create_window(WindowId id, const WindowSpec& description) override {
    return inner_->create_window(id, description);
  }
  Result<void> create_webview(WindowId window, WebviewId id,
                              const WebviewSpec& description) override {
    return inner_->create_webview(window, id, description);
  }
  Result<PhysicalSize> window_inner_size(WindowId window) override {
    return inner_->window_inner_size(window);
  }
  Result<double> window_scale_factor(WindowId window) override {
    return inner_->window_scale_factor(window);
  }
  Result<double> window_text_scale(WindowId window) override {
    return inner_->window_text_scale(window);
  }
  Result<void> focus_window(WindowId window) override { return inner_->focus_window(window); }
  Result<void> close_window(WindowId window) override { return inner_->close_window(window); }
  Result<void> set_window_menu(WindowId window, std::shared_ptr<const Menu> menu) override {
    return inner_->set_window_menu(window, std::move(menu));
  }
  Result<void> prepare_menu(const MenuItem& item) override { return inner_->prepare_menu(item); }

  Result<void> set_webview_position(WebviewId webview, LogicalPosition position) override {
    return inner_->set_webview_position(webview, position);
  }
  Result<void> set_webview_size(WebviewId webview, LogicalSize size) override {
    return inner_->set_webview_size(webview, size);
  }
  Result<void> set_webview_visible(WebviewId webview, bool visible) override {
    return inner_->set_webview_visible(webview, visible);
  }
  Result<void> raise_webview(WebviewId webview) override { return inner_->raise_webview(webview); }
  Result<void> redraw_webview(WebviewId webview) override {
    return inner_->redraw_webview(webview);
  }
  Result<void> close_webview(WebviewId webview) override { return inner_->close_webview(webview); }
  Result<void> navigate_webview(WebviewId webview, std::string_view address) override {
    return inner_->navigate_webview(webview, address);
  }
  Result<void> eval_script(WebviewId webview, std::string_view script) override {
    return inner_->eval_script(webview, script);
  }
  Result<void> reload_webview(WebviewId webview) override {
    return inner_->reload_webview(webview);
  }
  Result<void> go_back_webview(WebviewId webview) override {
    return inner_->go_back_webview(webview);
  }
  Result<void> show_page_notice(WebviewId webview, const PageNotice& notice) override {
    return inner_->show_page_notice(webview, notice);
  }
  Result<void> deliver_event(WebviewId webview, std::string_view event,
                             std::string_view payload_json,
                             std::span<const std::uint64_t> listener_ids) override {
    return inner_->deliver_event(webview, event, payload_json, listener_ids);
  }

  void show_message_dialog(const MessageDialog& dialog, std::optional<WindowId> parent,
                           std::function<void(bool)> on_answer) override {
    inner_->show_message_dialog(dialog, parent, std::move(on_answer));
  }
  Result<void> open_uri(std::string_view address) override { return inner_->open_uri(address); }

 private:
  std::shared_ptr<Runtime> inner_;
  ReadyCallback on_ready_;
};

}  // namespace

// Builds the GTK runtime from the options and wraps it. The caller holds only the wrapper, which
// the framework runs with its host.
std::shared_ptr<Runtime> observed_gtk_runtime(ReadyCallback on_ready, GtkRuntimeOptions options) {
  return std::make_shared<ObservedRuntime>(new_gtk_runtime(std::move(options)),
                                           std::move(on_ready));
}

// Gets the runtime through the application's core. If it is the observed wrapper, its inner
// runtime is returned; otherwise the runtime itself is returned.
Runtime* real_runtime(const ApplicationHandle& app) {
  Runtime& runtime = app.core().runtime();
  if (auto* observed = dynamic_cast<ObservedRuntime*>(&runtime)) return &observed->inner();
  return &runtime;
}

}  // namespace fw::gtk::testing
