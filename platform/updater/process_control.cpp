#include "platform/updater/process_control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace updater {
namespace {

class SystemProcessControl final : public ProcessControl {
 public:
  base::Result<void, std::string> start_detached(
      const std::filesystem::path& program, const std::vector<std::string>& arguments) override {
    std::string program_text = program.string();
    std::vector<std::string> texts = arguments;
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    for (std::string& argument : texts) argv.push_back(argument.data());
    argv.push_back(nullptr);

    // NOTE: The write end is never closed here: it closes when this process ends, which is what
    //       the program learns from it. Close-on-exec keeps it from every other program.
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0)
      return base::unexpected(std::string(std::strerror(errno)));

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    // A session of its own: the installer is no longer ours when this process ends.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // Only the standard streams and the lifeline go along; the engine's and the network's
    // descriptors stay here.
    posix_spawn_file_actions_adddup2(&actions, lifeline[0], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    pid_t child = 0;
    const int failure =
        posix_spawn(&child, program_text.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(lifeline[0]);
    if (failure != 0) {
      ::close(lifeline[1]);
      return base::unexpected(std::string(std::strerror(failure)));
    }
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
