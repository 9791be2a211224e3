#pragma once

// What the installation asks of the operating system: start the installer detached from this
// process, then end this process. Behind an interface so that tests see what would have happened
// instead of losing their process.
//
// Threading: any thread; the system's implementation keeps no state.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace updater {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Starts `program` with `arguments` (argv[0] is the program's path) in a session of its own,
  // so that it outlives this process. Its descriptor 3 is the read end of a pipe whose only write
  // end this process holds until it ends: reading it to end of file waits until this process has
  // gone. The error is the operating system's text.
  [[nodiscard]] virtual base::Result<void, std::string> start_detached(
      const std::filesystem::path& program, const std::vector<std::string>& arguments) = 0;
  // Ends the whole process with `code`, whatever other threads are doing. Never returns (a test's
  // implementation throws instead).
  [[noreturn]] virtual void end_process(int code) = 0;
};

// The real one: posix_spawn with a new session, only the standard streams and the pipe of
// descriptor 3 inherited; the end flushes the standard streams and leaves at once (std::_Exit),
// without running exit handlers or static destructors while the event loop's thread still runs.
std::shared_ptr<ProcessControl> system_process_control();

}  // namespace updater
