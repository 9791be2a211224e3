#pragma once

// The engine's helper processes as the system sees them: those below a process, what runs each,
// how much memory a process holds, and which of this process's files their mounts show. Read from
// /proc; any thread.

#include <filesystem>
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
// The engine's network processes among the descendants of `ancestor` (one while pages load).
std::vector<pid_t> network_processes_below(pid_t ancestor);

// The memory the process holds (its resident set), in KiB; nothing once it has ended.
std::optional<long> resident_kib(pid_t pid);

// The processes whose environment holds the entry ("NAME=value"), as a program passes its own on
// to every helper it starts: those left over once a program ended are its orphans.
std::vector<pid_t> processes_with_environment_entry(const std::string& entry);

// The one of `processes` that alone takes processor time while `work` runs (work that keeps one
// of them busy for some hundred milliseconds): the one that used most, provided it used at least
// a tenth of a second and more than twice as much as any other; nothing otherwise.
std::optional<pid_t> busy_during(const std::vector<WebProcess>& processes,
                                 const std::function<void()>& work);

// The mount of process `pid` (a line of its /proc/PID/mountinfo) that shows `path` of this
// process, or a folder above it, to that process: one of the same file system whose root is that
// folder or above it. Nothing when no mount of the process shows it: then the process cannot
// reach the path by any name. Mounts that cover others are not looked at, so a path reported may
// still be hidden; one not reported is out of reach.
std::optional<std::string> mount_showing(pid_t pid, const std::filesystem::path& path);

}  // namespace brindlemoor::testing
