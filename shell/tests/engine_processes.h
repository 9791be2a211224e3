#pragma once

// The engine's web processes as the system sees them: those below a process, what runs each, and
// which of this process's files their mounts show. Read from /proc; any thread.

#include <filesystem>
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

// The mount of process `pid` (a line of its /proc/PID/mountinfo) that shows `path` of this
// process, or a folder above it, to that process: one of the same file system whose root is that
// folder or above it. Nothing when no mount of the process shows it: then the process cannot
// reach the path by any name. Mounts that cover others are not looked at, so a path reported may
// still be hidden; one not reported is out of reach.
std::optional<std::string> mount_showing(pid_t pid, const std::filesystem::path& path);

}  // namespace brindlemoor::testing
