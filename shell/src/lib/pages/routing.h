#pragma once

// Where the requests of instance pages and viewer windows go: a navigation marked for a viewer
// window opens one, the instance's sign-in start goes to the system browser, a new window of the
// instance's own site opens as a viewer window and every other new window in the system browser.
// No web view ever opens a window of its own: both new-window handlers always deny.
//
// The handlers run on the event-loop thread, as the framework calls them, one at a time. Their
// captured values (the arguments before the request's own) are only read. They fail in no way
// the page could see: a viewer window that cannot be made, or a browser that cannot be started,
// is ignored. A missing opener facility is a panic (every application of the shell has one).

#include <string>

#include "platform/framework/app.h"
#include "platform/framework/webview.h"
#include "platform/url/url.h"

namespace brindlemoor {

// The navigation handler of the instance web view `label` showing the site `instance`. It cancels
// a marked navigation, to open its address (without the marker) in a viewer window instead, and
// the sign-in start, to hand it to the system browser instead; every other navigation goes on.
// It acts in neither case itself: the framework runs what it does instead for the page's own
// navigation of its top document only (a frame's navigation goes on, unrouted). A viewer window
// opens on the user's action only; a sign-in start that the page makes alone is handed off only
// while no hand-off of the view still waits for the browser (AppState::handoffs).
fw::NavigationDecision on_instance_navigation(const fw::ApplicationHandle& app,
                                              const url::Url& instance, const std::string& label,
                                              const url::Url& target);

// The new-window handler of an instance web view: a target of the instance's own site (same host
// and effective port) opens as it came in a viewer window, any other in the system browser. (The
// framework asks only on the user's action.)
fw::NewWindowResponse on_instance_new_window(const fw::ApplicationHandle& app,
                                             const url::Url& instance, url::Url target,
                                             fw::NewWindowFeatures features);

// The new-window handler of a viewer window: every target opens in the system browser.
fw::NewWindowResponse on_viewer_new_window(const fw::ApplicationHandle& app, url::Url target,
                                           fw::NewWindowFeatures features);

}  // namespace brindlemoor
