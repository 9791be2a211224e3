// Running an application: the loop, its end, and restarting the program.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/base/panic.h"
#include "platform/base/process_arguments.h"
#include "platform/framework/app.h"
#include "platform/framework/core/app_core.h"

namespace fw {
namespace {

// Replaces the process with a fresh start of the same program file and arguments.
[[noreturn]] void exec_self() {
  std::vector<std::string> arguments = base::process_arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  ::execv("/proc/self/exe", argv.data());
  // Reaching this line means the program could not be started again; nothing can go on.
  std::string report =
      std::string("failed to restart the application: ") + std::strerror(errno) + "\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::_Exit(base::kExitPanic);
}

}  // namespace

void run_app(App&& app) {
  ApplicationHandle handle = app.handle();
  detail::AppCore& core = handle.core();
  // A panic from the loop (the setup hook's included) leaves through here to the program's top.
  int code = core.runtime().run(core);
  if (core.restart_requested.load()) exec_self();
  std::exit(code);
}

void restart_app(const ApplicationHandle& app) {
  detail::AppCore& core = app.core();
  if (core.runtime().on_loop_thread()) exec_self();
  core.restart_requested.store(true);
  core.runtime().request_exit(0);
  // The loop thread execs the program once its loop has ended; this thread only waits for that.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void exit_app(const ApplicationHandle& app, int code) { app.core().runtime().request_exit(code); }

Result<void> run_on_event_loop(const ApplicationHandle& app, std::function<void()> task) {
  return app.core().run_or_post([task = std::move(task)]() -> Result<void> {
    task();
    return {};
  });
}

}  // namespace fw
