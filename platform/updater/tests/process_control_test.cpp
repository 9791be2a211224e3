#include "platform/updater/process_control.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/updater/tests/temp_folder.h"

namespace updater {
namespace {

using testing::wait_for_file;

class ProcessControlTest : public ::testing::Test {
 protected:
  testing::TempFolder temp;
  const std::filesystem::path& folder = temp.path();
};

TEST_F(ProcessControlTest, the_installer_runs_in_a_session_of_its_own_with_its_arguments) {
  // The script reports its process id, its session id, its arguments and its open descriptors.
  const std::filesystem::path script = folder / "installer";
  const std::filesystem::path report = folder / "report";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "fds=$(ls /proc/$$/fd | tr '\\n' ' ')\n"
                        << "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat) $* | $fds\" > '"
                        << report.string() << ".tmp'\n"
                        << "mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // A descriptor of ours that the installer must not get.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(::dup2(leaked, 57), 57);
  const auto started = system_process_control()->start_detached(script, {"--passive"});
  ::close(57);
  ::close(leaked);
  ASSERT_TRUE(started) << started.error();

  const std::string reported = wait_for_file(report);
  ASSERT_FALSE(reported.empty()) << "the installer did not run";
  std::istringstream fields(reported);
  std::string pid, sid, argument, bar;
  fields >> pid >> sid >> argument >> bar;
  EXPECT_EQ(pid, sid) << "the installer leads a session of its own";
  EXPECT_EQ(argument, "--passive");
  std::vector<std::string> descriptors;
  for (std::string fd; fields >> fd;) descriptors.push_back(fd);
  EXPECT_NE(std::find(descriptors.begin(), descriptors.end(), "3"), descriptors.end())
      << "the installer has no lifeline";
  EXPECT_EQ(std::find(descriptors.begin(), descriptors.end(), "57"), descriptors.end())
      << "a descriptor of the program reached the installer";
}

TEST_F(ProcessControlTest, descriptor_3_ends_only_when_the_starting_process_has_ended) {
  // The installer must not start the program again while the old one still runs: it reads its
  // descriptor 3 to the end first. Then it looks whether the old process had finished its last
  // step.
  const std::filesystem::path script = folder / "installer";
  const std::filesystem::path finished = folder / "finished";
  const std::filesystem::path report = folder / "report";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "cat <&3 >/dev/null || exit 1\n"
                        << "if [ -e '" << finished.string()
                        << "' ]; then r=after; else r=before; fi\n"
                        << "echo $r > '" << report.string() << ".tmp'\n"
                        << "mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // The starting process is a child of the test, which must go on after it has ended.
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    const auto control = system_process_control();
    if (!control->start_detached(script, {"--passive"})) std::_Exit(2);
    // The last step takes a moment; an installer that did not wait would not see it done.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(finished) << "done";
    control->end_process(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(starter, &status, 0), starter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(wait_for_file(report), "after\n");
}

TEST_F(ProcessControlTest, a_program_that_cannot_run_is_an_error) {
  const std::filesystem::path not_executable = folder / "installer";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  const auto started = system_process_control()->start_detached(not_executable, {"--passive"});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Permission denied");
  const auto missing = system_process_control()->start_detached(folder / "missing", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(ProcessControlDeathTest, the_end_leaves_with_the_code_at_once) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::fputs("before the end", stdout);  // buffered: only the flush brings it out
        std::atexit([] { std::fputs("exit handlers ran", stderr); });
        system_process_control()->end_process(0);
      },
      ::testing::ExitedWithCode(0), "^$");
  EXPECT_EXIT(system_process_control()->end_process(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace updater
