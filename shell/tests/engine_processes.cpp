#include "shell/tests/engine_processes.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/framework/runtime/gtk/tests/processes.h"

namespace brindlemoor::testing {

namespace {

// The file name of the program the process runs (its first argument).
std::string program_of(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(cmdline, first, '\0');
  return std::filesystem::path(first).filename();
}

}  // namespace

std::vector<WebProcess> web_processes_below(pid_t ancestor) {
  std::map<pid_t, pid_t> parent_of = fw::gtk::testing::process_parents();
  std::vector<WebProcess> found;
  for (const auto& [pid, parent] : parent_of) {
    bool below = false;
    for (pid_t up = parent; up > 1 && !below; up = parent_of.contains(up) ? parent_of[up] : 0) {
      below = up == ancestor;
    }
    if (below && program_of(pid) == "WebKitWebProcess") found.push_back({pid, program_of(parent)});
  }
  return found;
}

std::optional<long> resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace brindlemoor::testing
