#pragma once

// The GTK runtime for real-window tests of a whole program: every operation goes to a real GTK
// runtime, and once the program's setup hook has run on the loop thread the test is handed the
// running application (and usually starts its tests on a thread of their own from there).
//
// The probes of window_probe.h find the real runtime behind this one.

#include <functional>
#include <memory>

#include "platform/framework/app.h"
#include "platform/framework/runtime.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"

namespace fw::gtk::testing {

// Called once on the loop thread, right after the setup hook returned (not when it failed).
using ReadyCallback = std::function<void(const ApplicationHandle& app)>;

// A runtime ready for new_app_builder (or a program's entry that takes one). Never null.
std::shared_ptr<Runtime> observed_gtk_runtime(ReadyCallback on_ready,
                                              GtkRuntimeOptions options = {});

// The real runtime behind the application: the runtime it was built with, or the one inside an
// observed runtime. Null when the application runs on neither.
Runtime* real_runtime(const ApplicationHandle& app);

}  // namespace fw::gtk::testing
