/*
 * Reaps every child and inherited process until waitpid reports none left, records the program's
 * exit status when it ends, and from then on polls the rest without blocking for at most 10 s
 * more.
 */
#include "shell/tests/helper_processes.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include <sys/wait.h>

namespace brindlemoor::testing {

int wait_for_program_and_helpers(pid_t program) {
  using namespace std::chrono_literals;
  int code = 1;
  // Unset until the program ends; while unset, waitpid blocks.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  while (true) {
    int status = 0;
    pid_t ended = ::waitpid(-1, &status, deadline ? WNOHANG : 0);
    if (ended < 0) break;  // no process left
    if (ended == 0) {
      // Safe to dereference, since a zero return comes only with WNOHANG, which is used once the
      // deadline is set.
      if (std::chrono::steady_clock::now() > *deadline) break;
      std::this_thread::sleep_for(50ms);
      continue;
    }
    if (ended != program) continue;
    if (WIFEXITED(status)) {
      code = WEXITSTATUS(status);
    } else {
      std::fprintf(stderr, "the program ended by signal %d\n", WTERMSIG(status));
    }
    deadline = std::chrono::steady_clock::now() + 10s;
  }
  return code;
}

}  // namespace brindlemoor::testing
