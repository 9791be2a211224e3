/*
 * Starts the built program as a child process inside a fresh temporary folder and tracks it by its
 * pid. The child inherits the test's environment, overridden first by the store folder and an
 * empty update endpoint, then by the start's own variables. Its standard output and standard error
 * go to files in that folder. `running` only peeks at the child, while `exit_code_within` and
 * `stop` reap it and set the pid to -1, after which the process queries report nothing. The
 * destructor stops the child, then deletes the folder.
 */
#include "shell/tests/program_process.h"

#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brindlemoor::testing {

ProgramProcess::ProgramProcess(const ProgramStart& start) {
  // Inside the scratch folder, whose TMPDIR this is.
  std::string pattern = (std::filesystem::temp_directory_path() / "program-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  folder_ = pattern;
  std::map<std::string, std::string> variables = {
      {"BRINDLEMOOR_CONFIG_DIR", folder_ / "config"},
      {"BRINDLEMOOR_UPDATE_URL", ""},
  };
  // These entries come after the two defaults, so a start that names either of them replaces it.
  for (const auto& [name, value] : start.environment) variables[name] = value;
  std::vector<std::string> texts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // Drops inherited entries whose name is set here, so each name appears once in the child's
    // environment.
    if (!variables.contains(text.substr(0, text.find('=')))) texts.push_back(text);
  }
  for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
  std::vector<char*> env;
  // These pointers point into `texts`, so `texts` must not grow or change before the spawn.
  for (std::string& text : texts) env.push_back(text.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = (folder_ / "stdout").string();
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string errors = (folder_ / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  for (int fd : start.closed_descriptors) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<std::string> command = start.launcher;
  command.push_back(BM_PROGRAM);
  std::vector<char*> argv;
  for (std::string& part : command) argv.push_back(part.data());
  argv.push_back(nullptr);
  // `posix_spawn` does not search PATH, so the launcher's first entry, or the program when there
  // is no launcher, must be a path.
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess() {
  stop();
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool ProgramProcess::running() const {
  if (pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT leaves the child unreaped for `exit_code_within`; `si_pid` stays 0 while it has not
  // exited.
  return ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::optional<int> ProgramProcess::exit_code_within(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped, so its pid may be reused; -1 keeps later calls from touching it.
      pid_ = -1;
      // A child ended by SIGTERM (15) gives 128 + 15 = 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ProgramProcess::descriptor_target(int fd) const {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(
      "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), error);
  return error ? std::string() : target.string();
}

namespace {

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string ProgramProcess::standard_output() const { return file_text(folder_ / "stdout"); }

std::string ProgramProcess::standard_error() const { return file_text(folder_ / "stderr"); }

void ProgramProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  // After `waitpid` has reaped the child, -1 makes a second `stop`, such as the one in the
  // destructor, return at once.
  pid_ = -1;
}

}  // namespace brindlemoor::testing
