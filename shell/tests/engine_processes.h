#pragma once

// The engine's helper processes as the system sees them: those below a process, and what runs
// each.
// Read from /proc; any thread.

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
// The engine's network processes among the descendants of `ancestor` (one while pages load).
std::vector<pid_t> network_processes_below(pid_t ancestor);

}  // namespace brindlemoor::testing
