#pragma once

// The panic model. A panic reports a broken invariant: a C++ exception of its own type that
// unwinds to the top of the thread that raised it. There `run_main` (main thread) or the thread
// wrapper of thread.h writes the report
//
//   thread 'NAME' panicked at FILE:LINE:
//   MESSAGE
//
// to standard error. On the main thread the process then exits with kExitPanic; on any other
// thread only that thread ends. Code that crosses into C callbacks (GTK) must catch a panic there
// and carry it out of the event loop (see the gtk runtime).
//
// Threading: every function here may be called from any thread.

#include <exception>
#include <string>
#include <string_view>

namespace base {

inline constexpr int kExitPanic = 101;

class Panic : public std::exception {
 public:
  Panic(std::string message, std::string file, int line);

  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }
  // Source path relative to the project root.
  const std::string& file() const { return file_; }
  int line() const { return line_; }

 private:
  std::string message_;
  std::string file_;
  int line_;
};

// Raises a panic at the caller's source position. __builtin_FILE/LINE instead of
// std::source_location keep this usable with clang 14.
[[noreturn]] void panic(std::string message, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE());

// The report text of a panic raised on the current thread, with its trailing line feed.
std::string panic_report(const Panic& panic);

// Writes panic_report to standard error.
void report_panic(const Panic& panic);

// Names the calling thread for panic reports ("<unnamed>" until named).
void set_current_thread_name(std::string name);
std::string current_thread_name();

// Runs `body` as the top of the main thread: names the thread "main" and turns a panic that
// escapes it into the report and kExitPanic. Returns body's exit code otherwise.
int run_main(int (*body)(int, char**), int argc, char** argv);

}  // namespace base
