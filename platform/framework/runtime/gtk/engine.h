#pragma once

// The browser engine behind every web view: one web context for the application, its `app`
// scheme, and the engine's signals turned into host calls. Internal to the GTK runtime; every
// function runs on the event-loop thread.

#include "platform/framework/runtime/gtk/compositing.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/sandbox.h"

namespace fw::gtk {

// The application's web context: persistent data (cookies included) and cache in the
// application's private engine folders (engine_folders.h; a folder that cannot be made private is
// named on standard error, and the engine goes on with it), the web-process extension of
// `extension_folder` loaded into every web process, the engine's sandbox on where `sandbox` found
// that it can start (else a line on standard error says why not; waits for the check), every web
// process ended beyond its share of memory (memory_pressure.h; the runtime's options may lower
// it), the `app` scheme registered (secure, CORS-enabled) and served by the host, downloads
// watched. Error (Refused) when the application has no identifier.
[[nodiscard]] Result<WebKitWebContext*> make_web_context(GtkRuntime& runtime,
                                                         const Context& context,
                                                         const std::string& extension_folder,
                                                         SandboxCheck& sandbox);

// Settings shared by every web view: compositing as chosen (compositing.h), no developer extras.
WebKitSettings* make_web_settings(Compositing compositing);

// Connects the web view's engine signals (navigation, new windows, responses, document starts,
// printing) and the user's presses in it to the host. The handlers use `webview`, which must
// outlive the connection: forget_webview disconnects them.
void connect_webview_signals(NativeWebview& webview);

// Connects the signals of the web view's page process: its end is reported to the host, and the
// web view is marked as without a page process until a new document is committed
// (page_process.cpp).
void watch_page_process(NativeWebview& webview);

// The page asks to print (the web view's "print"; `webview` is its NativeWebview): the print
// dialog shows when the user acted in the web view and no other print dialog shows, else the
// request is refused. The dialog leaves the program's windows to the user (print_dialog.cpp).
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer webview);

// Connects the context's download signal to the host.
void connect_context_signals(GtkRuntime& runtime, WebKitWebContext* context);

// Serves one request of the `app` scheme through the host (the scheme handler).
void handle_app_request(WebKitURISchemeRequest* request, gpointer runtime);

}  // namespace fw::gtk
