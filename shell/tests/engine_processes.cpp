#include "shell/tests/engine_processes.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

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

// User and system time so far, in clock ticks; nothing once the process has ended.
std::optional<unsigned long long> processor_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the name, which may hold blanks and parentheses itself.
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // State is field 3 of the file; utime and stime are fields 14 and 15.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) user = std::stoull(field);
    if (number == 15) system = std::stoull(field);
  }
  if (!fields) return std::nullopt;
  return user + system;
}

}  // namespace

std::optional<pid_t> busy_during(const std::vector<WebProcess>& processes,
                                 const std::function<void()>& work) {
  std::map<pid_t, unsigned long long> before;
  for (const WebProcess& process : processes) {
    if (auto ticks = processor_ticks(process.pid)) before[process.pid] = *ticks;
  }
  work();
  pid_t busiest = 0;
  unsigned long long most = 0;
  unsigned long long second = 0;
  for (const auto& [pid, start] : before) {
    const unsigned long long used = processor_ticks(pid).value_or(start) - start;
    if (used > most) {
      second = most;
      most = used;
      busiest = pid;
    } else if (used > second) {
      second = used;
    }
  }
  const auto tenth_of_a_second = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK) / 10);
  if (busiest == 0 || most < tenth_of_a_second || most <= 2 * second) return std::nullopt;
  return busiest;
}

std::vector<pid_t> processes_with_environment_entry(const std::string& entry) {
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : fw::gtk::testing::process_parents()) {
    std::ifstream environment("/proc/" + std::to_string(pid) + "/environ");
    for (std::string variable; std::getline(environment, variable, '\0');) {
      if (variable == entry) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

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

}  // namespace brindlemoor::testing
