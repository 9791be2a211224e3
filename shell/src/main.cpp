// The process entry of the Brindlemoor desktop shell.

#include "platform/base/panic.h"
#include "platform/base/stack_guard.h"
#include "platform/base/standard_descriptors.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"

#include "embedded/brindlemoor_assets.h"

namespace brindlemoor {
namespace {

// The application entry: the program on the GTK runtime with its compiled-in pages.
[[noreturn]] void run() {
  run_application(fw::new_gtk_runtime(),
                  [] { return build_app_context(embedded::brindlemoor_assets()); });
}

int entry(int, char**) { run(); }

}  // namespace
}  // namespace brindlemoor

int main(int argc, char** argv) {
  // Before anything opens a descriptor: a closed standard error must not pass its number on.
  base::open_closed_standard_descriptors();
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer runtime reports overflows itself.
  base::install_stack_overflow_handler();
#endif
  return base::run_main(&brindlemoor::entry, argc, argv);
}
