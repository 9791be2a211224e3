// The application entry: the assembly it builds, and its start-up failures seen from outside (the
// exit code, standard error and that no window was made). For the failures the entry runs in a
// small program of its own (startup_probe.cpp) on the headless runtime, so no display is needed.

#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "shell/src/lib/app/run.h"
#include "shell/src/lib/instances/tests/test_files.h"
#include "shell/src/lib/tests/update_check_double.h"

extern char** environ;

namespace brindlemoor::test_support {
namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the probe with the fault and waits for it to end; extra_env is added to this process's
// environment for the probe.
Outcome run_probe(const std::string& fault, const std::vector<std::string>& extra_env = {}) {
  TempDir dir;
  std::string out = (dir.path() / "out").string();
  std::string err = (dir.path() / "err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = BM_STARTUP_PROBE;
  std::vector<char*> argv = {program.data(), const_cast<char*>(fault.c_str()), nullptr};
  std::vector<std::string> env_texts = extra_env;
  std::vector<char*> env;
  for (std::string& text : env_texts) env.push_back(text.data());
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  Outcome outcome;
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program;
    return outcome;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.out = read_file(out).value_or("");
  outcome.err = read_file(err).value_or("");
  return outcome;
}

TEST(Startup, plugins_are_registered_as_opener_then_dialog_then_updater) {
  fw::AppBuilder builder =
      assemble_application(fw::headless::new_headless_runtime(), recording_update_checks());
  EXPECT_EQ(fw::plugin_names(builder), (std::vector<std::string>{"opener", "dialog", "updater"}));
}

TEST(Startup, panicking_context_thread_reports_its_panic_then_the_line_and_exits_101) {
  Outcome outcome = run_probe("context-panics");

  EXPECT_EQ(outcome.exit_code, 101);
  const std::string report_start = "thread 'builds the generated app context' panicked at ";
  const std::string ending =
      ":\nthe embedded asset table is damaged\n"
      "the generated application context panicked on creation\n";
  // The report and the line, nothing else: the position between them is the panic's own.
  ASSERT_TRUE(outcome.err.starts_with(report_start)) << outcome.err;
  ASSERT_TRUE(outcome.err.ends_with(ending)) << outcome.err;
  ASSERT_GE(outcome.err.size(), report_start.size() + ending.size()) << outcome.err;
  std::string position = outcome.err.substr(
      report_start.size(), outcome.err.size() - report_start.size() - ending.size());
  EXPECT_TRUE(position.starts_with("shell/src/lib/tests/startup_probe.cpp:")) << position;
  EXPECT_EQ(position.find('\n'), std::string::npos) << position;
  EXPECT_EQ(outcome.out, "windows:\n");
}

TEST(Startup, failing_application_build_stops_with_the_german_message_and_the_debug_text) {
  Outcome outcome = run_probe("build-fails");

  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_TRUE(outcome.err.starts_with("thread 'main' panicked at shell/src/lib/app/run.cpp:"))
      << outcome.err;
  EXPECT_NE(outcome.err.find("\nBrindlemoor konnte nicht gestartet werden: PluginInit("),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("pubkey"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "windows:\n");
}

TEST(Startup, failing_setup_hook_stops_with_the_frameworks_setup_message_only) {
  Outcome outcome = run_probe("window-fails");

  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_NE(outcome.err.find("\nFailed to setup app: error encountered during setup hook: "
                             "create_window main failed (injected)\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("Brindlemoor konnte nicht gestartet werden"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out, "windows:\n");
}

TEST(Startup, refused_start_up_thread_stops_with_the_thread_message_and_the_os_error) {
  // The leak checker needs a thread of its own at exit, which the probe cannot have.
  Outcome outcome = run_probe("thread-refused", {"ASAN_OPTIONS=detect_leaks=0"});

  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_TRUE(outcome.err.starts_with("thread 'main' panicked at shell/src/lib/app/run.cpp:"))
      << outcome.err;
  EXPECT_NE(outcome.err.find("\nunable to create thread with 8MiB stack: Os { code: 11, message: "
                             "\"Resource temporarily unavailable\" }\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("the generated application context"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out, "windows:\n");
}

}  // namespace
}  // namespace brindlemoor::test_support
