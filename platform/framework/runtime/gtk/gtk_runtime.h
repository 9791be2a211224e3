#pragma once

// The real runtime: GTK 3 windows with a menu bar and WebKitGTK web views, all sharing one web
// context whose data persists under the application's data folder.
//
// The runtime is made on the thread that will run the event loop (the main thread); `initialise`
// starts GTK there and fails with ErrorKind::Refused when no display can be opened. It implements
// fw::Runtime (runtime.h) and keeps GTK and WebKit types to itself.
//
// One running copy per user session: `initialise` claims the application's identifier on the
// session bus. When another copy holds it, `run` asks that copy to bring its first open window to
// the front and returns 0 at once, without calling on_ready (no setup, no window, no engine). The
// copy that holds the claim gives it back as soon as its loop has ended. Without a session bus
// every copy runs on its own.
//
// A page's web process ends as soon as its web view goes (closed, or in a window that closes) and,
// for every page, when the loop ends, even while the page does not answer. SIGTERM, SIGINT and
// SIGHUP end the loop as request_exit(0) does; `run` then ends the process by that same signal.
//
// A new window is shown at once; the web views made for it start loading once its first frame has
// been drawn, so that a start shows the window before the engine's work (first_frame.cpp).
//
// What a page starts outside itself needs the user's action (webview.h): every mouse button or key
// press that reaches a web view is told to the host. A page's print() shows the runtime's own print
// dialog when the host allows it; that dialog is not modal (the program's windows stay usable)
// and shows once at a time.
//
// The engine composites on the GPU where the machine has a render node that the user may open
// (compositing.h); elsewhere, and when WEBKIT_DISABLE_COMPOSITING_MODE says so, it never does.
// Where the runtime chose "never", it sets that variable for the engine's processes, and takes it
// out again for the programs that open_uri starts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/error.h"
#include "platform/framework/runtime.h"

namespace fw {

struct GtkRuntimeOptions {
  // Replaces the system's default handler for `open_uri` (tests record what would have opened).
  // Called on the event-loop thread; absent: GIO's default application for the address.
  std::function<Result<void>(std::string_view address)> open_uri;
  // Lowers the memory a web process may take before it is ended (in MiB), so that a test
  // sees a runaway page stopped after hundreds of MiB; absent: the limit for this machine
  // (memory_pressure.h).
  std::optional<std::uint32_t> web_process_memory_limit_mib;
  // The folder of the module that every web process loads; absent: the runtime's own web-process
  // extension. Tests name an empty folder to reach what stands behind the extension's refusals.
  std::optional<std::string> web_process_extension_folder;
};

// A runtime ready for `new_app_builder`. Never null.
std::shared_ptr<Runtime> new_gtk_runtime(GtkRuntimeOptions options = {});

}  // namespace fw
