#include "platform/framework/runtime/gtk/tests/processes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace fw::gtk::testing {

std::map<pid_t, pid_t> process_parents() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    const std::string line{std::istreambuf_iterator<char>(stat), {}};
    // "pid (name) state ppid …": the name may hold anything, so read after its last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;  // ended before it could be read
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2) {
      parents[static_cast<pid_t>(std::stol(name))] = static_cast<pid_t>(parent);
    }
  }
  return parents;
}

std::size_t loopback_listeners() {
  // The inodes of this process's sockets: its descriptors link to "socket:[inode]".
  std::set<std::string> sockets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.starts_with("socket:[") && target.ends_with("]")) {
      sockets.insert(target.substr(8, target.size() - 9));
    }
  }
  // "sl local_address rem_address st … inode …": 0100007F is 127.0.0.1, state 0A is LISTEN.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::size_t listening = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (local.starts_with("0100007F:") && state == "0A" && sockets.contains(inode)) ++listening;
  }
  return listening;
}

}  // namespace fw::gtk::testing
