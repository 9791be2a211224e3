// The application entry on the headless runtime with one fault, for the start-up tests. The
// argument names the fault:
//   context-panics  the start-up thread's context builder panics
//   build-fails     the updater settings lack "pubkey", so building the application fails
//   window-fails    the main window cannot be created, so the setup hook fails
// Whatever way the process ends, it writes "windows:" and the labels of the windows that exist
// to standard output last.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/panic.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "shell/config/app_context.h"
#include "shell/src/lib/app/run.h"

#include "embedded/brindlemoor_assets.h"

namespace {

// Kept to the end of the process: the exit report reads it.
std::shared_ptr<fw::headless::HeadlessRuntime>* probe_runtime = nullptr;

void report_windows() {
  std::string line = "windows:";
  for (const std::string& label : (*probe_runtime)->window_labels()) line += " " + label;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

fw::Context program_context() {
  return brindlemoor::build_app_context(embedded::brindlemoor_assets());
}

int probe(int argc, char** argv) {
  if (argc != 2) return 2;
  std::string_view fault = argv[1];
  probe_runtime = new std::shared_ptr(fw::headless::new_headless_runtime());
  std::atexit(report_windows);
  std::shared_ptr<fw::headless::HeadlessRuntime> runtime = *probe_runtime;
  if (fault == "context-panics") {
    brindlemoor::run_application(
        runtime, []() -> fw::Context { base::panic("the embedded asset table is damaged"); });
  }
  if (fault == "build-fails") {
    brindlemoor::run_application(runtime, [] {
      fw::Context context = program_context();
      context.config.plugins["updater"].erase("pubkey");
      return context;
    });
  }
  if (fault == "window-fails") {
    runtime->fail(fw::headless::Operation::CreateWindow);
    brindlemoor::run_application(runtime, program_context);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return base::run_main(probe, argc, argv); }
