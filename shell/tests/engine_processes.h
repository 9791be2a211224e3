#pragma once

// The engine's web processes as the system sees them: those below a process, and what runs each.
// Read from /proc; any thread.

#include <functional>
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

// The one of `processes` that alone takes processor time while `work` runs (work that keeps one
// of them busy for some hundred milliseconds): the one that used most, provided it used at least
// a tenth of a second and more than twice as much as any other; nothing otherwise.
std::optional<pid_t> busy_during(const std::vector<WebProcess>& processes,
                                 const std::function<void()>& work);

}  // namespace brindlemoor::testing
