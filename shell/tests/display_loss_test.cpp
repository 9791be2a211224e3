// The program on a display that goes away: it ends with status 1 and says why in one line.

#include <csignal>
#include <string>

#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/tests/engine_processes.h"
#include "shell/tests/program_process.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/window_driver.h"

extern char** environ;

namespace brindlemoor::testing {
namespace {

// An X server of the test's own, which the test can end as a crash or a lost connection would.
class OwnDisplay {
 public:
  OwnDisplay() {
    int number_pipe[2];
    if (::pipe(number_pipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, number_pipe[0]);
    const std::string fd = std::to_string(number_pipe[1]);
    const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(),     "-nolisten", "tcp",
                          "-screen", "0",          "1280x1024x24", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(number_pipe[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    char c = 0;
    while (::read(number_pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(number_pipe[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~OwnDisplay() { end(); }
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // ":<number>"; empty when the server did not start.
  const std::string& name() const { return name_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST_F(FirstStart, program_whose_display_goes_away_ends_with_one_line_saying_so) {
  OwnDisplay display;
  ASSERT_FALSE(display.name().empty());
  ProgramProcess program({.environment = {{"DISPLAY", display.name()}}});
  ASSERT_TRUE(eventually([&] { return !web_processes_below(program.pid()).empty(); }, 60s))
      << program.standard_error();

  display.end();
  EXPECT_EQ(program.exit_code_within(20s), 1);
  const std::string line = "Brindlemoor: the connection to the display " + display.name() +
                           " was lost; the program ends\n";
  const std::string errors = program.standard_error();
  EXPECT_THAT(errors, ::testing::HasSubstr(line));
  // Once (a web process starting just then may say on its own that it found no display).
  EXPECT_EQ(errors.find(line), errors.rfind(line)) << errors;
}

}  // namespace
}  // namespace brindlemoor::testing
