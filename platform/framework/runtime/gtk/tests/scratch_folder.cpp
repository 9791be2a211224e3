#include "platform/framework/runtime/gtk/tests/scratch_folder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/process_arguments.h"
#include "platform/framework/runtime/gtk/tests/processes.h"
#include "platform/framework/runtime/gtk/tests/session_bus.h"

namespace fw::gtk::testing {
namespace {

using namespace std::chrono_literals;

// Set in the child to the folder; its presence tells every later call that it runs inside.
constexpr const char* kScratchVariable = "BM_TEST_SCRATCH_FOLDER";
constexpr const char* kSelf = "/proc/self/exe";
// How long the engine's helpers may outlive the tests before they are killed.
constexpr auto kHelperGrace = 10s;

void set_variable(const char* name, const std::filesystem::path& value) {
  ::setenv(name, value.c_str(), 1);
}

// Every folder that the program, the engine or a test could write to lies inside `folder`.
void point_folders_into(const std::filesystem::path& folder) {
  for (const char* part : {"home", "config-home", "data-home", "cache-home", "state-home", "tmp"}) {
    std::filesystem::create_directories(folder / part);
  }
  std::filesystem::create_directories(folder / "runtime");
  std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
  set_variable("HOME", folder / "home");
  set_variable("XDG_CONFIG_HOME", folder / "config-home");
  set_variable("XDG_DATA_HOME", folder / "data-home");
  set_variable("XDG_CACHE_HOME", folder / "cache-home");
  set_variable("XDG_STATE_HOME", folder / "state-home");
  set_variable("XDG_RUNTIME_DIR", folder / "runtime");
  set_variable("TMPDIR", folder / "tmp");
  // No session bus: a socket in the folder that nobody listens on (a test that is about a bus
  // makes its own).
  ::setenv("DBUS_SESSION_BUS_ADDRESS", no_session_bus_address(folder).c_str(), 1);
  set_variable(kScratchVariable, folder);
}

// The processes whose parent is this one (the adopted helpers among them).
std::vector<pid_t> own_children() {
  std::vector<pid_t> children;
  for (const auto& [pid, parent] : process_parents()) {
    if (parent == ::getpid()) children.push_back(pid);
  }
  return children;
}

// Waits for the child and then for every process left behind; those still alive after the grace
// time are killed. Returns the child's exit code (1 when it did not exit normally).
int wait_for_child_and_helpers(pid_t child) {
  int code = 1;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool killed = false;
  while (true) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, deadline ? WNOHANG : 0);
    if (ended < 0) {
      if (errno == EINTR) continue;
      break;  // no process left
    }
    if (ended == 0) {
      if (!killed && std::chrono::steady_clock::now() > *deadline) {
        for (pid_t helper : own_children()) ::kill(helper, SIGKILL);
        killed = true;
      }
      std::this_thread::sleep_for(20ms);
      continue;
    }
    if (ended != child) continue;
    if (WIFEXITED(status)) {
      code = WEXITSTATUS(status);
    } else {
      std::fprintf(stderr, "the test process ended by signal %d\n", WTERMSIG(status));
    }
    deadline = std::chrono::steady_clock::now() + kHelperGrace;
  }
  return code;
}

// Removes the folder, giving write permission back first where a test took it away.
void remove_folder(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_directory(error)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot remove %s: %s\n", folder.c_str(), error.message().c_str());
  }
}

}  // namespace

std::filesystem::path enter_scratch_folder(const std::filesystem::path& also_remove) {
  if (const char* inside = std::getenv(kScratchVariable); inside != nullptr && *inside != '\0') {
    return inside;
  }
  std::string pattern = (std::filesystem::temp_directory_path() /
                         (std::string(program_invocation_short_name) + "-XXXXXX"))
                            .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("cannot make the test's scratch folder");
    std::exit(1);
  }
  const std::filesystem::path folder = pattern;
  point_folders_into(folder);

  // The engine's helpers outlive the test process; as their subreaper this one sees them end.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  std::vector<std::string> arguments = base::process_arguments();
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test run that is killed takes its tests along
    ::execv(kSelf, argv.data());
    ::_exit(127);
  }
  const int code = child < 0 ? 1 : wait_for_child_and_helpers(child);
  remove_folder(folder);
  if (!also_remove.empty()) remove_folder(also_remove);
  std::fflush(nullptr);
  // Not exit(): other threads of this process may still run, and nothing of it needs tearing down.
  ::_exit(code);
}

}  // namespace fw::gtk::testing
