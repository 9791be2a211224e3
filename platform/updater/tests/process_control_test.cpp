#include "platform/updater/process_control.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace updater {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProcessControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/updater-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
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

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(report) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(std::filesystem::exists(report)) << "the installer did not run";
  std::istringstream fields(read_file(report));
  std::string pid, sid, argument, bar;
  fields >> pid >> sid >> argument >> bar;
  EXPECT_EQ(pid, sid) << "the installer leads a session of its own";
  EXPECT_EQ(argument, "--passive");
  std::string fd;
  while (fields >> fd) EXPECT_NE(fd, "57") << "a descriptor of the program reached the installer";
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
