// A running copy that is stopped (SIGSTOP, or hung) holds the program's name on the session bus and
// its store folder and answers nothing. A second start must neither wait long for it nor run
// beside it: once that copy resumes, both would save into one store.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/runtime/gtk/tests/session_bus.h"
#include "shell/tests/program_process.h"

namespace brindlemoor::testing {
namespace {

using namespace std::chrono_literals;

// Each entry of the folder with its bytes and time of last change, and the folder's own time.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  auto time_of = [](const std::filesystem::path& path) {
    return std::to_string(std::filesystem::last_write_time(path).time_since_epoch().count());
  };
  entries["."] = time_of(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    entries[entry.path().filename().string()] =
        time_of(entry.path()) + " " +
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return entries;
}

bool eventually_true(const std::function<bool()>& done, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(StoppedRunningCopy, second_start_says_so_in_one_line_and_ends_within_5_s_leaving_the_store) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  auto bus = fw::gtk::testing::start_private_session_bus(folder);
  ASSERT_TRUE(bus) << bus.error();
  const std::filesystem::path config = folder / "kept-config";
  const ProgramStart start{.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.value()},
                                           {"BRINDLEMOOR_CONFIG_DIR", config.string()}}};

  // The first copy runs: it has claimed the name on the bus and saved its store.
  ProgramProcess first(start);
  ASSERT_TRUE(eventually_true(
      [&] { return std::filesystem::exists(config / "instances.json") || !first.running(); }, 60s));
  ASSERT_TRUE(first.running()) << first.standard_error();
  const auto before = snapshot(config);
  ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);

  ProgramProcess second(start);
  const std::optional<int> code = second.exit_code_within(5s);
  ::kill(first.pid(), SIGCONT);

  ASSERT_EQ(code, 75) << "the second start did not end within 5 s with 75; it wrote:\n"
                      << second.standard_error();
  // Its last word, on one line (GTK may have warned before it).
  const std::string said = second.standard_error();
  const std::string line =
      "Brindlemoor l\u00e4uft bereits und h\u00e4lt den Ordner " + config.string() + ".\n";
  EXPECT_TRUE(said == line || said.ends_with("\n" + line)) << said;
  EXPECT_EQ(snapshot(config), before);
  EXPECT_TRUE(first.running());
}

}  // namespace
}  // namespace brindlemoor::testing
