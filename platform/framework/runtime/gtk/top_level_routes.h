#pragma once

// Navigations that the host routes when they are the top document's (NavigationVerdict::Route):
// the top document's is cancelled and its route runs, a frame's goes on unrouted. Internal to the
// GTK runtime; everything runs on the event-loop thread.
//
// NOTE: a navigation decision of WebKitGTK 2.50 ("decide-policy") looks the same for the top
// document and for a frame, and nothing else in the program's process tells them apart before
// the load. The web process knows: a navigation's request carries fetch metadata
// ("Sec-Fetch-Dest: document" for the top document, "iframe" for a frame), which no page can set;
// the application's own scheme carries none, but then the page's top document is known to be
// loading the address (only the application's own pages load it). So a routed navigation is held
// until the page's web process has noted its address, then let go; its web-process extension
// turns the top document's request into one that fails at once (the page stays, and nothing
// reaches the network) and reports whose request it was, and who started it: a navigation of the
// top document that a frame of another origin started is cancelled so and not routed
// (navigation_initiator.h).
// NOTE: the engine aborts a document's running requests (fetches, XMLHttpRequests) once a
// navigation of it is let go, even one that then fails. So the usual case is cancelled before it
// is let go: the user acted (a gesture) and the top document itself started the navigation (its
// Referer is the top document's address, which a frame of another address cannot send). The top
// document may so also route a frame's navigation that it started on a user's action; a frame
// never routes one.

#include <functional>
#include <string>

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk {

// Decides a navigation that the host routes: cancelled at once and `route` run when the top
// document started it on a user's action; otherwise taken over and decided once the page holds
// the navigation (or ignored, nothing routed, when the page cannot hold it), and `route` run when
// the page reports the request as the top document's, started by the page itself.
void route_if_top_document(NativeWebview& webview, WebKitPolicyDecision* decision,
                           WebKitNavigationAction* action, std::string address,
                           std::function<void()> route);

// The page's report on a held navigation's request (the web view's "user-message-received").
gboolean on_route_report(WebKitWebView* view, WebKitUserMessage* message, gpointer webview);

// A routed top document's navigation ends as a failed load; the page stays as it was and no error
// page replaces it (the web view's "load-failed").
gboolean on_routed_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* failing_address,
                               GError* error, gpointer webview);

}  // namespace fw::gtk
