// The GTK runtime's web-process extension: the engine loads it into every web process of the
// application (see protocol.h for the file), where it sees each page's requests before they leave
// the process.

#include <webkit2/webkit-web-extension.h>

#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"

namespace {

using fw::gtk::web_process::app_request_allowed;
using fw::gtk::web_process::is_app_address;

// Returning TRUE cancels the request: the page's load of it fails, and nothing reaches the program.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                         gpointer) {
  const char* address = webkit_uri_request_get_uri(request);
  if (address == nullptr || !is_app_address(address)) return FALSE;
  const char* page_address = webkit_web_page_get_uri(page);
  return app_request_allowed(page_address != nullptr ? page_address : "") ? FALSE : TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
