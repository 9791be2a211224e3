/*
 * Runs a private dbus-daemon for a test and records what passes on a bus through a dbus-monitor
 * child. start_private_session_bus writes a configuration into the test's folder, forks and execs
 * the daemon with a pipe on descriptor 3, and reads from that pipe the address the daemon prints.
 * BusMonitor spawns dbus-monitor with its standard output going to a file in the same folder;
 * tests poll that file through seen() and watching_within(), and the destructor terminates and
 * reaps the monitor. no_session_bus_address only builds a path and touches nothing on disk.
 */
#include "platform/framework/runtime/gtk/tests/session_bus.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fw::gtk::testing {
namespace {

// Only what the tests need: anyone on the bus may own names and call anyone; no service directory,
// so the bus starts nothing by itself.
std::string configuration(const std::filesystem::path& socket) {
  // The socket named in listen is the one whose address the daemon later prints on descriptor 3.
  return R"(<busconfig>
  <type>session</type>
  <listen>unix:path=)" +
         socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// Reads the daemon's first line (its address) from `fd`, waiting at most 20 s.
std::string read_address(int fd) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The address can come in several reads, so chunks are joined until a newline has arrived.
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is worked out again on each pass, so partial reads and wakeups together still
    // wait at most 20 s.
    if (left.count() <= 0) return {};
    pollfd ready{fd, POLLIN, 0};
    // A timeout or an interrupted poll just goes round again; the deadline check above ends the
    // loop.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    // End of file means the daemon closed descriptor 3 or exited before a full line arrived; the
    // empty string is the failure signal for the caller.
    if (got <= 0) return {};
    line.append(chunk, static_cast<std::size_t>(got));
  }
  // Only the first line is kept; reading "A\nB" gives "A".
  return line.substr(0, line.find('\n'));
}

}  // namespace

base::Result<std::string, std::string> start_private_session_bus(
    const std::filesystem::path& folder) {
  std::filesystem::path config = folder / "session-bus.conf";
  std::ofstream(config) << configuration(folder / "session-bus");
  std::string config_argument = "--config-file=" + config.string();
  // --nofork keeps the daemon in the forked process itself, so the death signal set below and the
  // pid both belong to the daemon.
  const char* argv[] = {"dbus-daemon", "--nofork", "--print-address=3", config_argument.c_str(),
                        nullptr};

  int pipe_ends[2];
  // Close-on-exec keeps these ends out of any other program started meanwhile; only the copy on
  // descriptor 3 reaches the daemon.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return base::unexpected(std::string("no pipe"));
  pid_t parent = ::getpid();
  pid_t daemon = ::fork();
  if (daemon == 0) {
    // Only calls that are safe between fork and exec from here on.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended between fork and prctl, no death signal would ever come; the pid saved
    // before the fork catches that.
    if (::getppid() != parent) ::_exit(1);
    ::dup2(pipe_ends[1], 3);  // the copy keeps no close-on-exec flag
    ::execvp(argv[0], const_cast<char**>(argv));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  // The write end is closed just above, so a daemon that fails to exec gives end of file here at
  // once instead of a 20 s wait.
  std::string address = daemon > 0 ? read_address(pipe_ends[0]) : std::string();
  ::close(pipe_ends[0]);
  if (address.empty()) {
    return base::unexpected(std::string("dbus-daemon did not start (is it installed?)"));
  }
  return address;
}

std::string no_session_bus_address(const std::filesystem::path& folder) {
  return "unix:path=" + (folder / "no-session-bus").string();
}

BusMonitor::BusMonitor(const std::string& address, const std::string& match,
                       const std::filesystem::path& folder)
    : output_(folder / "bus-monitor.txt") {
  const std::string output = output_.string();
  const char* argv[] = {"dbus-monitor", "--address", address.c_str(), match.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output goes to the file, truncated so seen() shows only this monitor's output.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    // A pid of -1 is what the destructor and watching_within treat as no monitor.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

BusMonitor::~BusMonitor() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

bool BusMonitor::watching_within(std::chrono::milliseconds timeout) const {
  // Becoming a monitor, its connection loses its own name, and it prints that.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Rereads the whole file every 20 ms until the NameLost line shows up or the time runs out.
  while (pid_ > 0 && seen().find("member=NameLost") == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pid_ > 0;
}

std::string BusMonitor::seen() const {
  std::ifstream in(output_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fw::gtk::testing
