#include "shell/tests/engine_processes.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/processes.h"

namespace brindlemoor::testing {

namespace {

// The file name of the program the process runs (its first argument).
std::string program_of(pid_t pid) {
  std::string cmdline =
      fw::gtk::testing::read_proc_file("/proc/" + std::to_string(pid) + "/cmdline").value_or("");
  return std::filesystem::path(cmdline.substr(0, cmdline.find('\0'))).filename();
}

// User and system time so far, in clock ticks; nothing once the process has ended.
std::optional<unsigned long long> processor_ticks(pid_t pid) {
  const std::string text =
      fw::gtk::testing::read_proc_file("/proc/" + std::to_string(pid) + "/stat").value_or("");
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

// One line of /proc/PID/mountinfo: "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS … - TYPE …".
struct Mount {
  std::string device;                 // MAJOR:MINOR of the mounted file system
  std::filesystem::path root;         // the folder of that file system that the mount shows
  std::filesystem::path mount_point;  // where it shows it
  std::string line;
};

// A path field, whose blanks and backslashes the kernel writes as "\ooo" (octal).
std::filesystem::path unescaped(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

std::vector<Mount> mounts_of(const std::string& pid) {
  std::vector<Mount> mounts;
  std::istringstream file(
      fw::gtk::testing::read_proc_file("/proc/" + pid + "/mountinfo").value_or(""));
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point;
    if (fields >> id >> parent >> device >> root >> mount_point) {
      mounts.push_back({device, unescaped(root), unescaped(mount_point), line});
    }
  }
  return mounts;
}

// Whether the folder `folder` is `path` or lies above it (both absolute and normal).
bool covers(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

std::ptrdiff_t depth(const std::filesystem::path& path) {
  return std::distance(path.begin(), path.end());
}

// The descendants of `ancestor` that run the program, with their parents.
std::map<pid_t, pid_t> processes_below(pid_t ancestor, const std::string& program) {
  std::map<pid_t, pid_t> parent_of = fw::gtk::testing::process_parents();
  std::map<pid_t, pid_t> found;
  for (const auto& [pid, parent] : parent_of) {
    bool below = false;
    for (pid_t up = parent; up > 1 && !below; up = parent_of.contains(up) ? parent_of[up] : 0) {
      below = up == ancestor;
    }
    if (below && program_of(pid) == program) found.emplace(pid, parent);
  }
  return found;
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
    std::istringstream environment(
        fw::gtk::testing::read_proc_file("/proc/" + std::to_string(pid) + "/environ").value_or(""));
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
  std::vector<WebProcess> found;
  for (const auto& [pid, parent] : processes_below(ancestor, "WebKitWebProcess")) {
    found.push_back({pid, program_of(parent)});
  }
  return found;
}

std::vector<pid_t> network_processes_below(pid_t ancestor) {
  std::vector<pid_t> found;
  for (const auto& [pid, parent] : processes_below(ancestor, "WebKitNetworkProcess")) {
    found.push_back(pid);
  }
  return found;
}

std::optional<long> resident_kib(pid_t pid) {
  std::istringstream status(
      fw::gtk::testing::read_proc_file("/proc/" + std::to_string(pid) + "/status").value_or(""));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

std::optional<std::string> mount_showing(pid_t pid, const std::filesystem::path& path) {
  // 1. Where the path lies for this process: the deepest of its mounts that covers it, and the
  //    path within that mount's file system.
  const std::filesystem::path wanted = std::filesystem::canonical(path);
  std::optional<Mount> own;
  for (const Mount& mount : mounts_of("self")) {
    if (covers(mount.mount_point, wanted) &&
        (!own || depth(own->mount_point) <= depth(mount.mount_point))) {
      own = mount;
    }
  }
  if (!own) return std::nullopt;
  const std::filesystem::path inside =
      (own->root / wanted.lexically_relative(own->mount_point)).lexically_normal();
  // 2. The other process reaches it through any mount of that file system that shows it or a
  //    folder above it.
  for (const Mount& mount : mounts_of(std::to_string(pid))) {
    if (mount.device == own->device && covers(mount.root, inside)) return mount.line;
  }
  return std::nullopt;
}

}  // namespace brindlemoor::testing
