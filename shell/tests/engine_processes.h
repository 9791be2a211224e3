#pragma once

// The engine's web processes as the system sees them: those below a process, and what runs each.
// Read from /proc; any thread.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace brindlemoor::testing {

struct WebProcess {
  pid_t pid = 0;
  std::string parent;  // the name of the program that runs it ("bwrap" in the engine's sandbox)
};

// The engine's web processes among the descendants of `ancestor`.
std::vector<WebProcess> web_processes_below(pid_t ancestor);

// The memory the process holds (its resident set), in KiB; nothing once it has ended.
std::optional<long> resident_kib(pid_t pid);

}  // namespace brindlemoor::testing
