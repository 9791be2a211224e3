// Web views by label: builders, creation and the operations on a live web view.

#include "platform/framework/webview.h"

#include <utility>

#include "platform/framework/app_origin.h"
#include "platform/framework/core/app_core.h"

namespace fw {
namespace {

using detail::AppCore;
using detail::WebviewRecord;
using detail::WindowRecord;

// Builds the WebviewNotFound error returned when the application core has been destroyed or no
// longer counts this record as alive; the message quotes the label.
Error webview_gone(const WebviewRecord& record) {
  return Error{ErrorKind::WebviewNotFound, "the web view '" + record.label + "' is gone"};
}

// Runs `op` with the runtime and the web view's id on the loop thread, or posts it.
template <class F>
Result<void> on_webview(const WebviewRef& webview, F op) {
  WebviewRecord& record = webview.record();
  auto core = record.app.lock();
  // The first liveness check runs on the caller's thread, so a web view that is already gone fails
  // at once without touching the loop.
  if (!core || !core->webview_alive(record)) return base::unexpected(webview_gone(record));
  // The task holds the core and a shared_ptr to the record, so both outlive the caller's reference
  // while the task waits in the loop's queue.
  return core->run_or_post([core, shared = record.shared_from_this(), op]() -> Result<void> {
    // The check is repeated on the loop thread because the web view can be closed between posting
    // the task and running it; `op` only ever sees a live id.
    if (!core->webview_alive(*shared)) return base::unexpected(webview_gone(*shared));
    return op(core->runtime(), shared->id);
  });
}

}  // namespace

const std::string& WebviewRef::label() const { return record_->label; }

// Only the label and address are set; every other builder field keeps its default until one of the
// setters below changes it.
WebviewBuilder describe_webview(std::string label, WebviewUrl url) {
  WebviewBuilder builder;
  builder.label = std::move(label);
  builder.url = std::move(url);
  return builder;
}

void add_page_start_script(WebviewBuilder& builder, std::string script) {
  builder.page_start_scripts.push_back(std::move(script));
}

void set_navigation_handler(WebviewBuilder& builder, NavigationHandler handler) {
  builder.navigation_handler = std::move(handler);
}

void set_new_window_handler(WebviewBuilder& builder, NewWindowHandler handler) {
  builder.new_window_handler = std::move(handler);
}

void set_download_handler(WebviewBuilder& builder, DownloadHandler handler) {
  // Unlike the other handlers, which are moved in by value, the download handler is stored behind
  // a shared_ptr.
  builder.download_handler = std::make_shared<DownloadHandler>(std::move(handler));
}

void set_page_process_handler(WebviewBuilder& builder, PageProcessHandler handler) {
  builder.page_process_handler = std::move(handler);
}

void disable_native_drop_handler(WebviewBuilder& builder) { builder.native_drop_handler = false; }

void make_background_transparent(WebviewBuilder& builder) { builder.transparent_background = true; }

Result<WebviewRef> add_child_webview(const WindowRef& window, WebviewBuilder&& builder,
                                     LogicalPosition position, LogicalSize size) {
  WindowRecord& record = window.record();
  auto core = record.app.lock();
  // Only the core's existence is checked here; whether the window is still alive is left to
  // create_webview_now on the loop thread.
  if (!core) {
    return base::unexpected(
        Error{ErrorKind::WindowNotFound, "the window '" + record.label + "' is gone"});
  }
  // call_on_loop waits for the loop's answer, so the caller gets the new WebviewRef or the
  // creation error. The lambda is mutable so that the captured builder can be moved on.
  return core->call_on_loop<WebviewRef>([core, shared = record.shared_from_this(),
                                         builder = std::move(builder), position, size]() mutable {
    return core->create_webview_now(shared, std::move(builder), position, size, false);
  });
}

Result<std::pair<WindowRef, WebviewRef>> create_window_with_webview(WindowBuilder&& window,
                                                                    WebviewBuilder&& webview) {
  auto core = detail::shared_core(window.app);
  using Pair = std::pair<WindowRef, WebviewRef>;
  return core->call_on_loop<Pair>([core, window = std::move(window),
                                   webview = std::move(webview)]() mutable -> Result<Pair> {
    // Both labels are checked first, so that a taken web-view label leaves no window behind.
    {
      auto registry = core->registry().lock_or_panic();
      if (registry->webviews_by_label.contains(webview.label)) {
        return base::unexpected(Error{ErrorKind::LabelTaken,
                                      "a web view with the label '" + webview.label + "' exists"});
      }
    }
    // A failing window creation ends here with its own error, and nothing is left to undo.
    auto made = core->create_window_now(window);
    if (!made) return base::unexpected(made.error());
    WindowRef window_ref = std::move(made).value();
    // The web view fills the window from the origin. Without a set inner size it is 800 × 600
    // logical units, the same size assumed for the window.
    LogicalSize size = window.inner_size.value_or(LogicalSize{800, 600});
    auto child = core->create_webview_now(window_ref.record().shared_from_this(),
                                          std::move(webview), LogicalPosition{0, 0}, size, true);
    if (!child) {
      // The web view failed, so the new window is rolled back. forget_window frees its label in
      // the registry and the native window is then closed. The close's own result is discarded, so
      // the caller sees the web view's error.
      WindowId id = window_ref.record().id;
      core->forget_window(id);
      (void)core->runtime().close_window(id);
      return base::unexpected(child.error());
    }
    return Pair(std::move(window_ref), std::move(child).value());
  });
}

std::optional<WebviewRef> webview_by_label(const ApplicationHandle& app, std::string_view label) {
  // The lookup runs under the registry lock. A label that close_webview has already forgotten is
  // not found, even while the native web view still exists.
  auto registry = app.core().registry().lock_or_panic();
  auto found = registry->webviews_by_label.find(label);
  if (found == registry->webviews_by_label.end()) return std::nullopt;
  return WebviewRef(found->second);
}

WindowRef window_of_webview(const WebviewRef& webview) {
  // No liveness check: the returned reference may name a window that has already been closed.
  return WindowRef(webview.record().window);
}

Result<void> set_webview_position(const WebviewRef& webview, LogicalPosition position) {
  return on_webview(webview, [position](Runtime& runtime, WebviewId id) {
    return runtime.set_webview_position(id, position);
  });
}

Result<void> set_webview_size(const WebviewRef& webview, LogicalSize size) {
  return on_webview(webview, [size](Runtime& runtime, WebviewId id) {
    return runtime.set_webview_size(id, size);
  });
}

Result<void> show_webview(const WebviewRef& webview) {
  return on_webview(webview, [](Runtime& runtime, WebviewId id) {
    // Showing and hiding both go through set_webview_visible and differ only in the flag.
    return runtime.set_webview_visible(id, true);
  });
}

Result<void> hide_webview(const WebviewRef& webview) {
  return on_webview(webview, [](Runtime& runtime, WebviewId id) {
    return runtime.set_webview_visible(id, false);
  });
}

Result<void> bring_webview_to_front(const WebviewRef& webview) {
  return on_webview(webview,
                    [](Runtime& runtime, WebviewId id) { return runtime.raise_webview(id); });
}

Result<void> redraw_webview(const WebviewRef& webview) {
  return on_webview(webview,
                    [](Runtime& runtime, WebviewId id) { return runtime.redraw_webview(id); });
}

Result<void> close_webview(const WebviewRef& webview) {
  WebviewRecord& record = webview.record();
  auto core = record.app.lock();
  if (!core || !core->webview_alive(record)) return base::unexpected(webview_gone(record));
  // The label is free from now on, whichever thread asked; the native web view follows.
  WebviewId id = record.id;
  // Forgetting happens before the native close is posted. A lookup by label on any thread
  // therefore misses this web view at once, and on_webview calls made from now on report it as
  // gone.
  core->forget_webview(id);
  // Only the id is captured and no liveness check is repeated on the loop, since the record was
  // already forgotten above.
  return core->run_or_post([core, id] { return core->runtime().close_webview(id); });
}

Result<void> navigate_webview(const WebviewRef& webview, const url::Url& address) {
  // A local web view shows nothing but the application's own pages, a remote one never them.
  if (webview.record().local && !lies_on_app_origin(address.href())) {
    return base::unexpected(
        Error{ErrorKind::Refused, "a local web view may not load " + address.href()});
  }
  if (!webview.record().local && address.scheme() == kAppScheme) {
    return base::unexpected(
        Error{ErrorKind::Refused, "a remote web view may not load " + address.href()});
  }
  // The href is copied into the task, so the Url need not outlive this call.
  return on_webview(webview, [target = address.href()](Runtime& runtime, WebviewId id) {
    return runtime.navigate_webview(id, target);
  });
}

Result<void> eval_script(const WebviewRef& webview, std::string script) {
  // The script is moved into the task and runs later on the loop thread, not here.
  return on_webview(webview, [script = std::move(script)](Runtime& runtime, WebviewId id) {
    return runtime.eval_script(id, script);
  });
}

Result<void> reload_webview(const WebviewRef& webview) {
  return on_webview(webview,
                    [](Runtime& runtime, WebviewId id) { return runtime.reload_webview(id); });
}

Result<void> go_back_webview(const WebviewRef& webview) {
  return on_webview(webview,
                    [](Runtime& runtime, WebviewId id) { return runtime.go_back_webview(id); });
}

Result<void> show_page_notice(const WebviewRef& webview, PageNotice notice) {
  return on_webview(webview, [notice = std::move(notice)](Runtime& runtime, WebviewId id) {
    return runtime.show_page_notice(id, notice);
  });
}

}  // namespace fw
