// Started with two stored instances on a session bus of the test's own: a second start of the
// program hands over to this running copy, which comes to the front, and ends with exit code 0
// without a window of its own and without writing the store.

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/covering_window.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

extern char** environ;

namespace brindlemoor::testing {
namespace {

// The program's own executable, started as a user would start it a second time: with this
// process's environment (the same session bus, display and folders).
pid_t start_second_copy(const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::string program = BM_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The process's exit code once it has ended; nothing when it has not ended in time (it is ended
// then, so that the test leaves nothing running).
std::optional<int> exit_code_of(pid_t pid, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST_F(StoredInstancesOnSessionBus, second_start_brings_this_window_forward_and_ends_with_0) {
  std::string zwei = instance_label(kZweiId);
  ASSERT_TRUE(eventually([] { return page_loaded(instance_label(kEinsId), "Eins"); }));
  // A change before the second start: Zwei becomes the active instance.
  ASSERT_TRUE(activate_main_window());
  fw::gtk::testing::type_ctrl_key('2');
  ASSERT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  ASSERT_TRUE(eventually([] { return store_json()["active"] == kZweiId; })) << *store_text();
  std::optional<std::string> before = store_text();

  // Another program's window covers this one's client area and has the focus.
  auto client = client_box();
  ASSERT_TRUE(client);
  int site_x = client->x + client->width - 20;
  int site_y = client->y + client->height - 20;
  const Rgb cover_colour = rgb_of("#ff00ff");
  fw::gtk::testing::CoveringWindow cover(*client, cover_colour);
  ASSERT_TRUE(eventually([&] { return screen_pixel(site_x, site_y) == cover_colour; }));
  ASSERT_TRUE(
      eventually([] { return !fw::gtk::testing::window_has_keyboard_focus(program(), "main"); }));

  std::filesystem::path log = test_folder() / "second-start.log";
  pid_t second = start_second_copy(log);
  ASSERT_GT(second, 0) << "cannot start " << BM_PROGRAM;
  std::optional<int> code = exit_code_of(second, 60s);
  ASSERT_EQ(code, 0) << "the second start did not end with 0; its output:\n" << text_of(log);

  // This window is in front again, with the keyboard focus, showing Zwei as before; the second
  // start made no window and left the store as it was.
  EXPECT_TRUE(eventually([&] {
    return screen_pixel(site_x, site_y) == rgb_of(site_zwei().background);
  })) << ::testing::PrintToString(screen_pixel(site_x, site_y));
  EXPECT_TRUE(
      eventually([] { return fw::gtk::testing::window_has_keyboard_focus(program(), "main"); }));
  EXPECT_EQ(store_text(), before);

  // This copy still keeps the store: a change after the second start lands in it.
  fw::gtk::testing::type_ctrl_key('1');
  EXPECT_TRUE(eventually([] { return store_json()["active"] == kEinsId; })) << *store_text();
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
}

}  // namespace
}  // namespace brindlemoor::testing
