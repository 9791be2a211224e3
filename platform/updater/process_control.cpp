#include "platform/updater/process_control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

extern char** environ;

namespace updater {
namespace {

constexpr int kLifelineFd = 3;
constexpr int kProgramFd = 4;
// What the child starts: its descriptor 4 as the kernel resolves it, the open file itself.
constexpr const char* kProgramPath = "/proc/self/fd/4";
// Above every descriptor the child's file actions write, so that no action overwrites another's
// source.
constexpr int kFirstSpareFd = 10;

std::string prepare_error(int error) {
  return std::string("preparing its start failed: ") + std::strerror(error);
}

// The spawn attributes and file actions of one start; destroyed with it.
class SpawnSetUp {
 public:
  SpawnSetUp() = default;
  SpawnSetUp(const SpawnSetUp&) = delete;
  SpawnSetUp& operator=(const SpawnSetUp&) = delete;
  ~SpawnSetUp() {
    if (actions_ready_) posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ready_) posix_spawnattr_destroy(&attributes_);
  }

  // 0, or the error of the first call that failed.
  int prepare(int lifeline, int program) {
    if (int failed = posix_spawnattr_init(&attributes_); failed != 0) return failed;
    attributes_ready_ = true;
    if (int failed = posix_spawn_file_actions_init(&actions_); failed != 0) return failed;
    actions_ready_ = true;
    // A session of its own: the installer is no longer ours when this process ends.
    if (int failed = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID); failed != 0) {
      return failed;
    }
    // Only the standard streams, the lifeline and the program's own file go along; the engine's
    // and the network's descriptors stay here.
    if (int failed = posix_spawn_file_actions_adddup2(&actions_, lifeline, kLifelineFd);
        failed != 0) {
      return failed;
    }
    if (int failed = posix_spawn_file_actions_adddup2(&actions_, program, kProgramFd);
        failed != 0) {
      return failed;
    }
    return posix_spawn_file_actions_addclosefrom_np(&actions_, kProgramFd + 1);
  }

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_{};
  posix_spawn_file_actions_t actions_{};
  bool attributes_ready_ = false;
  bool actions_ready_ = false;
};

class SystemProcessControl final : public ProcessControl {
 public:
  base::Result<void, std::string> start_detached(
      int program, std::string_view name, const std::vector<std::string>& arguments) override {
    std::string name_text(name);
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    argv.push_back(name_text.data());
    for (std::string& argument : texts) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // NOTE: The write end is never closed here: it closes when this process ends, which is what
    //       the program learns from it. Close-on-exec keeps it from every other program.
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) return base::unexpected(prepare_error(errno));
    base::UniqueFd write_end(lifeline[1]);
    const base::UniqueFd pipe_read_end(lifeline[0]);
    const base::UniqueFd read_end(::fcntl(pipe_read_end.get(), F_DUPFD_CLOEXEC, kFirstSpareFd));
    if (read_end.get() < 0) return base::unexpected(prepare_error(errno));
    const base::UniqueFd file(::fcntl(program, F_DUPFD_CLOEXEC, kFirstSpareFd));
    if (file.get() < 0) return base::unexpected(prepare_error(errno));

    SpawnSetUp set_up;
    if (int failed = set_up.prepare(read_end.get(), file.get()); failed != 0) {
      return base::unexpected(prepare_error(failed));
    }
    pid_t child = 0;
    const int failure = posix_spawn(&child, kProgramPath, set_up.actions(), set_up.attributes(),
                                    argv.data(), environ);
    if (failure != 0) return base::unexpected(std::string(std::strerror(failure)));
    // The installer holds the read end now; the write end stays open until this process ends.
    (void)write_end.release();
    return {};
  }

  [[noreturn]] void end_process(int code) override {
    std::fflush(nullptr);
    std::_Exit(code);
  }
};

}  // namespace

std::shared_ptr<ProcessControl> system_process_control() {
  return std::make_shared<SystemProcessControl>();
}

}  // namespace updater
