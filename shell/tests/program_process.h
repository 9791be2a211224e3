#pragma once

// The built program itself (its own main) in a child process under the test's X display, with
// every folder it could write to inside a fresh temporary folder. For what only the real entry
// shows: the descriptors it starts with. The folder goes when the object goes, after the program
// and the engine's helper processes have ended.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brindlemoor::testing {

struct ProgramStart {
  std::vector<int> closed_descriptors;             // closed in the child before the program runs
  std::map<std::string, std::string> environment;  // set on top of the test's own
};

class ProgramProcess {
 public:
  explicit ProgramProcess(const ProgramStart& start);
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const;
  // Where the program's descriptor points ("/dev/null", "anon_inode:[eventfd]", …); empty when
  // it is closed.
  std::string descriptor_target(int fd) const;
  // What the program wrote to its standard output (a file in the folder).
  std::string standard_output() const;
  // Ends the program (SIGTERM) and waits for it and its helper processes.
  void stop();

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
};

}  // namespace brindlemoor::testing
