// The headless runtime's side of a page's process: the engine's reload and back, the notice shown
// in place of a page, and the player that ends a page's process.

#include "platform/framework/runtime/headless/headless_runtime.h"

namespace fw::headless {

namespace {

// Gives the error for an id that has no web view, with the id in its message.
Error unknown_webview(WebviewId id) {
  return Error{ErrorKind::WebviewNotFound, "no web view " + std::to_string(id)};
}

}  // namespace

Result<void> HeadlessRuntime::reload_webview(WebviewId id) {
  {
    // The lookup, the failure check and the log entry all happen under the lock. The document
    // start is posted, so reload returns before the host hears of it.
    std::lock_guard hold(mutex_);
    auto found = webviews_.find(id);
    if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
    std::string entry = "reload_webview " + found->second.label;
    // A failing operation returns refuse's result before anything is recorded or posted.
    if (failing(Operation::ReloadWebview)) return refuse(entry);
    record(entry);
  }
  // The posted step looks the web view up again, because it may be gone by then. It clears the
  // notice under the lock and tells the host outside the lock.
  post([this, id] {
    {
      std::lock_guard hold(mutex_);
      auto found = webviews_.find(id);
      if (found == webviews_.end()) return;
      found->second.notice.reset();
    }
    host().on_document_started(id);
  });
  return {};
}

Result<void> HeadlessRuntime::go_back_webview(WebviewId id) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  // Going back is only logged; the web view's address and notice stay as they are.
  std::string entry = "go_back_webview " + found->second.label;
  if (failing(Operation::GoBackWebview)) return refuse(entry);
  record(entry);
  return {};
}

Result<void> HeadlessRuntime::show_page_notice(WebviewId id, const PageNotice& notice) {
  std::lock_guard hold(mutex_);
  auto found = webviews_.find(id);
  if (found == webviews_.end()) return base::unexpected(unknown_webview(id));
  std::string entry = "show_page_notice " + found->second.label;
  if (failing(Operation::ShowPageNotice)) return refuse(entry);
  // The notice stays until a reload, a navigation or a document start resets it.
  found->second.notice = notice;
  record(entry);
  return {};
}

void HeadlessRuntime::end_page_process(std::string_view webview_label, PageProcessEnd end) {
  // webview_id panics on an unknown label; otherwise the host learns of the end as it would from
  // the engine.
  host().on_page_process_ended(webview_id(webview_label), end);
}

}  // namespace fw::headless
