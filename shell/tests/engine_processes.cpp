#include "shell/tests/engine_processes.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace brindlemoor::testing {

namespace {

// The parent of each process, by /proc/<pid>/stat (its name, in parentheses, may hold blanks).
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> result;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    result[static_cast<pid_t>(std::stol(name))] = parent;
  }
  return result;
}

// The file name of the program the process runs (its first argument).
std::string program_of(pid_t pid) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  std::getline(cmdline, first, '\0');
  return std::filesystem::path(first).filename();
}

}  // namespace

std::vector<WebProcess> web_processes_below(pid_t ancestor) {
  std::map<pid_t, pid_t> parent_of = parents();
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

}  // namespace brindlemoor::testing
