/*
 * Reads /proc for tests, with nothing cached between calls. read_proc_file gathers a whole file
 * through a raw descriptor. process_parents takes each numeric entry's parent from its stat line.
 * loopback_listeners counts the rows of /proc/net/tcp whose inode belongs to one of this process's
 * sockets.
 */
#include "platform/framework/runtime/gtk/tests/processes.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace fw::gtk::testing {

std::optional<std::string> read_proc_file(const std::filesystem::path& path) {
  base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::nullopt;
  std::string text;
  char chunk[4096];
  // Reads to end of file and retries any read that a signal interrupted; any other read error
  // discards the partial text and gives nothing.
  while (true) {
    ssize_t read = ::read(file.get(), chunk, sizeof chunk);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return std::nullopt;
    if (read == 0) return text;
    text.append(chunk, static_cast<std::size_t>(read));
  }
}

std::map<pid_t, pid_t> process_parents() {
  std::map<pid_t, pid_t> parents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    // Only all-digit names are processes; entries such as "self" are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string line = read_proc_file(entry.path() / "stat").value_or("");
    // "pid (name) state ppid …": the name may hold anything, so read after its last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;  // ended before it could be read
    char state = 0;
    int parent = 0;
    // Example: in "42 (a) b) S 7 …" the last ')' comes after b, so sscanf reads state S and parent
    // 7, and 42 maps to 7. A line that does not yield both fields is left out.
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
      // "socket:[12345]" loses its 8-character prefix and its closing bracket, leaving "12345",
      // the form in which the inode column of /proc/net/tcp writes it.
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
