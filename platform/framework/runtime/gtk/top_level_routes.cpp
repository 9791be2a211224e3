#include "platform/framework/runtime/gtk/top_level_routes.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

#include <libsoup/soup.h>

#include "platform/framework/runtime/gtk/navigation_initiator.h"
#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk {

namespace {

using web_process::kHoldRouteMessage;
using web_process::kRoutedAddress;
using web_process::kRoutedMessage;
using web_process::kRouteLimit;

// A decision taken over, until the page has answered.
struct Hold {
  GtkRuntime* runtime;
  WebviewId webview;
  WebKitPolicyDecision* decision;  // owned reference
  std::string address;
  std::function<void()> route;
  std::string top_address;
};

void on_hold_answered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Hold> hold(static_cast<Hold*>(data));
  GError* error = nullptr;
  WebKitUserMessage* answer =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
  bool runtime_gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  NativeWebview* webview = runtime_gone ? nullptr : hold->runtime->find_webview(hold->webview);
  if (answer != nullptr && webview != nullptr) {
    if (webview->routes.size() == kRouteLimit) webview->routes.pop_front();
    webview->routes.push_back(
        {std::move(hold->address), std::move(hold->route), std::move(hold->top_address)});
    webkit_policy_decision_use(hold->decision);
  } else {
    // Without the page's word a frame could pass for the top document: nothing is routed.
    webkit_policy_decision_ignore(hold->decision);
  }
  if (answer != nullptr) g_object_unref(answer);
  g_clear_error(&error);
  g_object_unref(hold->decision);
}

// The user acted and the top document started the navigation: its referrer is the top document's
// address (a frame's is its own; the fragment is never sent).
bool started_by_the_top_document_for_the_user(WebKitWebView* view, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return false;
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  const char* top = webkit_web_view_get_uri(view);
  if (referrer == nullptr || top == nullptr) return false;
  std::string_view top_address = top;
  return top_address.substr(0, top_address.find('#')) == referrer;
}

}  // namespace

void route_if_top_document(NativeWebview& webview, WebKitPolicyDecision* decision,
                           WebKitNavigationAction* action, std::string address,
                           std::function<void()> route) {
  if (started_by_the_top_document_for_the_user(webview.view, action)) {
    webkit_policy_decision_ignore(decision);
    if (route) webview.runtime->call_host_void([&](RuntimeHost&) { route(); });
    return;
  }
  WebKitUserMessage* message =
      webkit_user_message_new(kHoldRouteMessage, g_variant_new_string(address.c_str()));
  const char* top = webkit_web_view_get_uri(webview.view);
  auto* hold =
      new Hold{webview.runtime,    webview.id,       WEBKIT_POLICY_DECISION(g_object_ref(decision)),
               std::move(address), std::move(route), top != nullptr ? top : ""};
  webkit_web_view_send_message_to_page(webview.view, message, webview.runtime->lifetime(),
                                       on_hold_answered, hold);
}

gboolean on_route_report(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto& webview = *static_cast<NativeWebview*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), kRoutedMessage) != 0) return FALSE;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sbss)"))) {
    return TRUE;
  }
  const char* address = nullptr;
  gboolean top_document = FALSE;
  const char* referrer = nullptr;
  const char* fetch_site = nullptr;
  g_variant_get(parameters, "(&sb&s&s)", &address, &top_document, &referrer, &fetch_site);
  auto found =
      std::find_if(webview.routes.begin(), webview.routes.end(),
                   [&](const PendingRoute& pending) { return pending.address == address; });
  if (found == webview.routes.end()) return TRUE;
  PendingRoute pending = std::move(*found);
  webview.routes.erase(found);
  // A frame's navigation went on; its route is dropped unrun.
  if (!top_document || !pending.route) return TRUE;
  // The top document's navigation was cancelled; one that a frame of another origin started is
  // not the page's to route. (A local web view shows the application's own pages, which embed no
  // other's; their requests carry no fetch metadata to tell by.)
  auto header = [](const char* value) {
    return *value != '\0' ? std::optional<std::string_view>(value) : std::nullopt;
  };
  if (!webview.local && !started_by_the_page_itself(pending.top_address, pending.address,
                                                    header(referrer), header(fetch_site))) {
    return TRUE;
  }
  webview.runtime->call_host_void([&](RuntimeHost&) { pending.route(); });
  return TRUE;
}

gboolean on_routed_load_failed(WebKitWebView*, WebKitLoadEvent, char* failing_address, GError*,
                               gpointer) {
  return failing_address != nullptr && std::string_view(failing_address).starts_with(kRoutedAddress)
             ? TRUE
             : FALSE;
}

}  // namespace fw::gtk
