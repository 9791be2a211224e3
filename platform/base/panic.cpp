/*
 * Raises panics as Panic exceptions holding the caller's file and line, formats their report with
 * the current thread's name, and catches them at the top of the main thread in run_main, which
 * writes the report and returns kExitPanic.
 */
#include "platform/base/panic.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace base {
namespace {

// One per thread, so names never leak between threads; empty means unnamed.
thread_local std::string thread_name;

}  // namespace

Panic::Panic(std::string message, std::string file, int line)
    : message_(std::move(message)), file_(std::move(file)), line_(line) {}

void panic(std::string message, const char* file, int line) {
  throw Panic(std::move(message), file, line);
}

std::string panic_report(const Panic& panic) {
  return "thread '" + current_thread_name() + "' panicked at " + panic.file() + ":" +
         std::to_string(panic.line()) + ":\n" + panic.message() + "\n";
}

void report_panic(const Panic& panic) {
  std::string report = panic_report(panic);
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void set_current_thread_name(std::string name) { thread_name = std::move(name); }

std::string current_thread_name() { return thread_name.empty() ? "<unnamed>" : thread_name; }

int run_main(int (*body)(int, char**), int argc, char** argv) {
  set_current_thread_name("main");
  try {
    return body(argc, argv);
  } catch (const Panic& raised) {
    // Only a Panic reaches here; any other exception still escapes run_main.
    report_panic(raised);
    return kExitPanic;
  }
}

}  // namespace base
