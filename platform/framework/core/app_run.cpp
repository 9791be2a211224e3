// Running an application: the loop, its end, and restarting the program.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/base/panic.h"
#include "platform/framework/app.h"
#include "platform/framework/core/app_core.h"

namespace fw {
namespace {

// The arguments the process was started with, as the kernel keeps them.
std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      arguments.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

// Replaces the process with a fresh start of the same program file and arguments.
[[noreturn]] void exec_self() {
  std::vector<std::string> arguments = process_arguments();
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

}  // namespace fw
