#pragma once

// Brings what the user sees into line with the store after a change: saves the store, makes the
// active instance's web view when it is missing, lays the views out and sends the event "view" to
// the rail page. The save hands a copy of the Store to the process's saver (store_saver.h), which
// writes it to the disk on a thread of its own, the saves in their order.
//
// Runs on the event-loop thread with no lock of AppState held; takes the store lock three times,
// one after the other. Never reports a failure: every failure on the way is absorbed. The only
// stops are the fatal ones (no AppState, a poisoned store lock after the save step).

#include "platform/framework/app.h"
#include "platform/framework/webview.h"
#include "platform/url/url.h"
#include "shell/src/lib/commands/view.h"

namespace brindlemoor {

// Returns the View that it also sent to the rail.
View sync_views(const fw::ApplicationHandle& app);

// The builder of an instance's web view in window "main": the instance's address loaded from the
// network; the link-click and footer scripts; the navigation, new-window and download handlers,
// each holding its own copy of the handle (and the address and label it needs); native drag and
// drop left to the page.
fw::WebviewBuilder instance_webview_builder(const fw::ApplicationHandle& app,
                                            const url::Url& address, std::string label);

}  // namespace brindlemoor
