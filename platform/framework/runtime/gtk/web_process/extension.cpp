// The GTK runtime's web-process extension: the engine loads it into every web process of the
// application (see protocol.h for the file), where it sees each page's requests before they leave
// the process and knows whose they are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit-web-extension.h>

#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"
#include "platform/framework/runtime/gtk/web_process/memory_watch.h"
#include "platform/framework/runtime/gtk/web_process/protocol.h"
#include "platform/framework/runtime/gtk/web_process/route_holds.h"

namespace {

using namespace fw::gtk::web_process;

constexpr const char* kHoldsKey = "fw-route-holds";

RouteHolds& holds_of(WebKitWebPage* page) {
  auto* holds = static_cast<RouteHolds*>(g_object_get_data(G_OBJECT(page), kHoldsKey));
  if (holds == nullptr) {
    holds = new RouteHolds;
    g_object_set_data_full(G_OBJECT(page), kHoldsKey, holds,
                           [](gpointer data) { delete static_cast<RouteHolds*>(data); });
  }
  return *holds;
}

std::optional<std::string_view> header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* value = headers != nullptr ? soup_message_headers_get_one(headers, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return value;
}

// A request of a navigation that the web view holds: the top document's request is turned into
// one that fails at once, and the web view learns whose it was.
void settle_held_navigation(WebKitWebPage* page, WebKitURIRequest* request,
                            const std::string& address, RequestKind kind) {
  if (kind == RequestKind::NotNavigation || !holds_of(page).take(address)) return;
  bool top_document = kind == RequestKind::TopDocument;
  std::string referrer(header(request, "Referer").value_or(""));
  std::string fetch_site(header(request, "Sec-Fetch-Site").value_or(""));
  if (top_document) webkit_uri_request_set_uri(request, std::string(kRoutedAddress).c_str());
  WebKitUserMessage* report = webkit_user_message_new(
      kRoutedMessage, g_variant_new("(sbss)", address.c_str(), top_document ? TRUE : FALSE,
                                    referrer.c_str(), fetch_site.c_str()));
  webkit_web_page_send_message_to_view(page, report, nullptr, nullptr, nullptr);
}

// Returning TRUE cancels the request: the page's load of it fails, and nothing reaches the program.
gboolean on_send_request(WebKitWebPage* web_page, WebKitURIRequest* request, WebKitURIResponse*,
                         gpointer) {
  const char* address = webkit_uri_request_get_uri(request);
  if (address == nullptr) return FALSE;
  const char* page = webkit_web_page_get_uri(web_page);
  std::string_view page_address = page != nullptr ? page : "";
  if (is_app_address(address)) {
    if (!app_request_allowed(page_address)) return TRUE;
    settle_held_navigation(web_page, request, address, app_request_kind(page_address, address));
    return FALSE;
  }
  settle_held_navigation(
      web_page, request, address,
      request_kind(header(request, "Sec-Fetch-Mode"), header(request, "Sec-Fetch-Dest")));
  return FALSE;
}

// The web view asks the page to hold a navigation; the answer says it is held.
gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), kHoldRouteMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return FALSE;
  }
  holds_of(page).hold(g_variant_get_string(parameters, nullptr));
  webkit_user_message_send_reply(message, webkit_user_message_new(kHoldRouteMessage, nullptr));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
}

}  // namespace

// The initialization data is the memory limit of a web process (protocol.h).
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  auto* limit = const_cast<GVariant*>(data);
  if (limit != nullptr && g_variant_is_of_type(limit, G_VARIANT_TYPE_UINT32)) {
    watch_own_memory(std::uint64_t{g_variant_get_uint32(limit)} << 20);
  }
}
