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

#include "platform/base/unique_fd.h"
#include "platform/updater/tests/temp_folder.h"

namespace updater {
namespace {

using testing::wait_for_file;

// Starts the file through a descriptor open for reading, as the installation does.
base::Result<void, std::string> start(ProcessControl& control, const std::filesystem::path& file,
                                      const std::vector<std::string>& arguments) {
  const base::UniqueFd program(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  return control.start_detached(program.get(), file.string(), arguments);
}

class ProcessControlTest : public ::testing::Test {
 protected:
  testing::TempFolder temp;
  const std::filesystem::path& folder = temp.path();
};

TEST_F(ProcessControlTest, the_installer_runs_in_a_session_of_its_own_with_its_arguments) {
  // The script reports its process id, its session id, its name, its arguments and its open
  // descriptors.
  const std::filesystem::path script = folder / "installer";
  const std::filesystem::path report = folder / "report";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "fds=$(ls /proc/$$/fd | tr '\\n' ' ')\n"
                        << "echo \"$$ $(cut -d' ' -f6 /proc/$$/stat) $0 $* | $fds\" > '"
                        << report.string() << ".tmp'\n"
                        << "mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  // A descriptor of ours that the installer must not get.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  ASSERT_EQ(::dup2(leaked, 57), 57);
  const auto started = start(*system_process_control(), script, {"--passive"});
  ::close(57);
  ::close(leaked);
  ASSERT_TRUE(started) << started.error();

  const std::string reported = wait_for_file(report);
  ASSERT_FALSE(reported.empty()) << "the installer did not run";
  std::istringstream fields(reported);
  std::string pid, sid, name, argument, bar;
  fields >> pid >> sid >> name >> argument >> bar;
  EXPECT_EQ(pid, sid) << "the installer leads a session of its own";
  EXPECT_EQ(name, "/proc/self/fd/4") << "the script is read from the file that was started";
  EXPECT_EQ(argument, "--passive");
  std::vector<std::string> descriptors;
  for (std::string fd; fields >> fd;) descriptors.push_back(fd);
  EXPECT_NE(std::find(descriptors.begin(), descriptors.end(), "3"), descriptors.end())
      << "the installer has no lifeline";
  EXPECT_NE(std::find(descriptors.begin(), descriptors.end(), "4"), descriptors.end())
      << "the installer's own file is not open";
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
    if (!start(*control, script, {"--passive"})) std::_Exit(2);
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

TEST_F(ProcessControlTest, a_program_that_cannot_run_or_be_set_up_is_an_error) {
  const std::filesystem::path not_executable = folder / "installer";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  const auto started = start(*system_process_control(), not_executable, {"--passive"});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "Permission denied");
  // No file to start from: the start is not even set up.
  const auto closed = system_process_control()->start_detached(-1, "installer", {});
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), "preparing its start failed: Bad file descriptor");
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
