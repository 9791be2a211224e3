#pragma once

// What the installation asks of the operating system: start the installer detached from this
// process, then end this process. Behind an interface so that tests see what would have happened
// instead of losing their process.
//
// Threading: any thread; the system's implementation keeps no state.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace updater {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  // Starts the program in the open file `program` with `arguments` (`name` is its argv[0]) in a
  // session of its own, so that it outlives this process. The file is started through its
  // descriptor and never looked up by a name again, so what runs is the very file the caller
  // checked, whatever happened to its name meanwhile; the descriptor must be open for reading
  // only (the system starts no file that something holds open for writing). The program gets:
  //   descriptor 3: the read end of a pipe whose only write end this process holds until it
  //   ends, so reading it to end of file waits until this process has gone;
  //   descriptor 4: its own file, open for reading: a script's interpreter reads the script
  //   through it, and `$0` of a script is "/proc/self/fd/4", not a path in a folder.
  // The error is the operating system's text; "preparing its start failed: " and that text when
  // the start could not even be set up (a descriptor that is not open, no memory).
  [[nodiscard]] virtual base::Result<void, std::string> start_detached(
      int program, std::string_view name, const std::vector<std::string>& arguments) = 0;
  // Ends the whole process with `code`, whatever other threads are doing. Never returns (a test's
  // implementation throws instead).
  [[noreturn]] virtual void end_process(int code) = 0;
};

// The real one: posix_spawn of "/proc/self/fd/4" (the kernel takes the file the descriptor holds,
// as fexecve does) with a new session, only the standard streams and descriptors 3 and 4
// inherited; the end flushes the standard streams and leaves at once (std::_Exit),
// without running exit handlers or static destructors while the event loop's thread still runs.
std::shared_ptr<ProcessControl> system_process_control();

}  // namespace updater
