#pragma once

// The built program itself (its own main) in a child process under the test's X display. The test
// program runs in a scratch folder (framework_gtk_test_main), so the program's folders lie inside
// it; the store folder is a fresh one and the update endpoint the empty text unless the start
// names others.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brindlemoor::testing {

struct ProgramStart {
  std::vector<int> closed_descriptors;             // closed in the child before the program runs
  std::map<std::string, std::string> environment;  // set on top of the test's own
  std::vector<std::string> launcher;               // a program that runs the program (its argv)
};

class ProgramProcess {
 public:
  explicit ProgramProcess(const ProgramStart& start);
  ~ProgramProcess();  // stops the program and removes its store folder
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool running() const;
  // Waits at most `timeout` for the program to end by itself: its exit code (128 + the signal's
  // number when a signal ended it), or nothing while it still runs.
  std::optional<int> exit_code_within(std::chrono::milliseconds timeout);
  // Where the program's descriptor points ("/dev/null", "anon_inode:[eventfd]", …); empty when
  // it is closed.
  std::string descriptor_target(int fd) const;
  // What the program wrote to its standard output and standard error (files in the folder).
  std::string standard_output() const;
  std::string standard_error() const;
  // The process started: the program, or its launcher.
  pid_t pid() const { return pid_; }
  // The store folder the program was started with, unless the start named another.
  std::filesystem::path config_dir() const { return folder_ / "config"; }
  // Ends the program (SIGTERM) and waits for it; its engine helpers are the scratch folder's.
  void stop();

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace brindlemoor::testing
