#include "platform/framework/runtime/gtk/tests/session_bus.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fw::gtk::testing {
namespace {

// Only what the tests need: anyone on the bus may own names and call anyone; no service directory,
// so the bus starts nothing by itself.
std::string configuration(const std::filesystem::path& socket) {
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
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return {};
    line.append(chunk, static_cast<std::size_t>(got));
  }
  return line.substr(0, line.find('\n'));
}

}  // namespace

base::Result<PrivateSessionBus, std::string> PrivateSessionBus::start(
    const std::filesystem::path& folder) {
  std::filesystem::path config = folder / "session-bus.conf";
  std::ofstream(config) << configuration(folder / "session-bus");

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return base::unexpected(std::string("no pipe"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 3);
  std::string config_argument = "--config-file=" + config.string();
  const char* argv[] = {"dbus-daemon", "--nofork", "--print-address=3", config_argument.c_str(),
                        nullptr};
  pid_t daemon = -1;
  int spawned =
      ::posix_spawnp(&daemon, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    return base::unexpected(std::string("cannot start dbus-daemon (is it installed?)"));
  }
  std::string address = read_address(pipe_ends[0]);
  ::close(pipe_ends[0]);
  PrivateSessionBus bus(daemon, address);
  if (address.empty()) return base::unexpected(std::string("dbus-daemon named no address"));
  return bus;
}

PrivateSessionBus::PrivateSessionBus(pid_t daemon, std::string address)
    : daemon_(daemon), address_(std::move(address)) {}

PrivateSessionBus::PrivateSessionBus(PrivateSessionBus&& other) noexcept
    : daemon_(other.daemon_), address_(std::move(other.address_)) {
  other.daemon_ = -1;
}

PrivateSessionBus::~PrivateSessionBus() { stop(); }

void PrivateSessionBus::stop() {
  if (daemon_ <= 0) return;
  ::kill(daemon_, SIGTERM);
  while (::waitpid(daemon_, nullptr, 0) < 0 && errno == EINTR) {
  }
  daemon_ = -1;
}

std::string no_session_bus_address(const std::filesystem::path& folder) {
  return "unix:path=" + (folder / "no-session-bus").string();
}

}  // namespace fw::gtk::testing
