// The running program's file as the kernel names it, and whether an installer could replace it.
// The replaced program is a real one: a copy of a system program, started and then removed.

#include "platform/updater/program_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/updater/tests/temp_folder.h"

extern char** environ;

namespace updater {
namespace {

namespace fs = std::filesystem;

// A copy of sleep(1), running for a while: a program whose file the test may remove under it.
class RunningCopy {
 public:
  explicit RunningCopy(const fs::path& file) {
    fs::copy_file("/bin/sleep", file);
    std::string text = file.string();
    std::string seconds = "60";
    char* argv[] = {text.data(), seconds.data(), nullptr};
    EXPECT_EQ(posix_spawn(&pid_, file.c_str(), nullptr, nullptr, argv, environ), 0);
    // Until the kernel shows the new program, the link still names the test's own file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fs::read_symlink(link(), ignored_) != file &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RunningCopy() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  fs::path link() const { return "/proc/" + std::to_string(pid_) + "/exe"; }

 private:
  pid_t pid_ = 0;
  std::error_code ignored_;
};

TEST(RunningProgramFile, a_path_that_is_no_longer_the_running_file_is_never_handed_on) {
  const testing::TempFolder temp;
  const fs::path file = temp.path() / "brindlemoor";
  RunningCopy running(file);
  auto named = running_program_file(running.link());
  ASSERT_TRUE(named) << named.error().text;
  EXPECT_EQ(*named, file);

  const std::string refusal = "The program file " + file.string() +
                              " was replaced or removed while the program ran; start the "
                              "program again";
  // Replaced, as a package upgrade does: a new file at the old path. The kernel's link now reads
  // "… (deleted)".
  fs::remove(file);
  EXPECT_EQ(fs::read_symlink(running.link()).string(), file.string() + " (deleted)");
  std::ofstream(file) << "the new version";
  auto replaced = running_program_file(running.link());
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().text, refusal);
  // Removed.
  fs::remove(file);
  auto removed = running_program_file(running.link());
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().text, refusal);
  // A file that really bears the mark in its name is no different.
  const fs::path marked = temp.path() / "brindlemoor (deleted)";
  std::ofstream(marked) << "x";
  fs::create_symlink(marked, temp.path() / "link");
  EXPECT_TRUE(running_program_file(temp.path() / "link"));
}

TEST(InPlaceInstall, a_program_the_package_manager_lists_is_refused_before_anything_else) {
  const testing::TempFolder temp;
  const fs::path program = temp.path() / "bin" / "brindlemoor";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "the program";
  const fs::path lists = temp.path() / "info";
  fs::create_directories(lists);
  // Other packages, and lines that only look like the path.
  std::ofstream(lists / "other.list") << "/.\n/usr\n" << program.string() << ".bak\n";
  std::ofstream(lists / "brindlemoor-desktop.md5sums") << program.string() << "\n";
  EXPECT_EQ(in_place_install_refusal(program, lists), std::nullopt);

  std::ofstream(lists / "brindlemoor-desktop.list") << "/.\n/usr\n" << program.string() << "\n";
  EXPECT_EQ(in_place_install_refusal(program, lists),
            UpdateError{"The program file " + program.string() +
                        " belongs to the system's package manager"});
  // As the system's own lists say of a program the package manager installed.
  if (fs::exists("/var/lib/dpkg/info/bubblewrap.list")) {
    EXPECT_EQ(in_place_install_refusal("/usr/bin/bwrap", "/var/lib/dpkg/info"),
              UpdateError{"The program file /usr/bin/bwrap belongs to the system's package "
                          "manager"});
  }
}

}  // namespace
}  // namespace updater
