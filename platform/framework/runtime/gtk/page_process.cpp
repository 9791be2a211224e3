// A page's process as the runtime sees it: the end of a web view's web process reported to the
// host, and the engine's own reload and back, and the notice shown in place of a page.

#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/page_notice.h"

namespace fw::gtk {

namespace {

Error webview_not_found() { return Error{ErrorKind::WebviewNotFound, "webview not found"}; }

PageProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return PageProcessEnd::OutOfMemory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return PageProcessEnd::EndedByProgram;
    case WEBKIT_WEB_PROCESS_CRASHED:
    default:
      return PageProcessEnd::Crashed;
  }
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  webview.page_process_ended = true;
  webview.runtime->call_host_void(
      [&](RuntimeHost& host) { host.on_page_process_ended(webview.id, end_of(reason)); });
}

// A document of a new process is in place. (Keys sent while the new process starts up may be
// lost without an answer.)
void on_load_committed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<NativeWebview*>(data)->page_process_ended = false;
}

}  // namespace

void watch_page_process(NativeWebview& webview) {
  g_signal_connect(webview.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &webview);
  g_signal_connect(webview.view, "load-changed", G_CALLBACK(on_load_committed), &webview);
}

Result<void> GtkRuntime::reload_webview(WebviewId id) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  webkit_web_view_reload(webview->view);
  return {};
}

Result<void> GtkRuntime::go_back_webview(WebviewId id) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  if (webkit_web_view_can_go_back(webview->view)) webkit_web_view_go_back(webview->view);
  return {};
}

Result<void> GtkRuntime::show_page_notice(WebviewId id, const PageNotice& notice) {
  NativeWebview* webview = find_webview(id);
  if (webview == nullptr) return base::unexpected(webview_not_found());
  // Shown as the engine shows its own error pages: the document is the notice, while the web
  // view's address (and with it a reload) stays the page's.
  const char* address = webkit_web_view_get_uri(webview->view);
  std::string page = address != nullptr ? address : "about:blank";
  std::string html = page_notice_html(notice, page);
  webkit_web_view_load_alternate_html(webview->view, html.c_str(), page.c_str(), nullptr);
  return {};
}

}  // namespace fw::gtk
