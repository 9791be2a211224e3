// The window's shortcuts while the focused page cannot answer: the program, started as a user
// would start it, ends on Ctrl+Q while its page spins in an endless loop, and right after that
// page's web process was killed.

#include <csignal>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/pointer.h"
#include "platform/framework/runtime/gtk/tests/process_window.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_process.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

TEST_F(FirstStart, ctrl_q_ends_the_program_while_its_page_hangs_or_right_after_it_died) {
  const std::filesystem::path store_folder = std::filesystem::temp_directory_path() / "spin-store";
  std::filesystem::create_directories(store_folder);
  std::ofstream(store_folder / "instances.json")
      << canonical_store({{kEinsId, "Spin", site_spin().address()}}, kEinsId);

  for (const bool kill_the_page : {false, true}) {
    SCOPED_TRACE(kill_the_page ? "the page's process killed" : "the page spinning");
    ProgramProcess program({.environment = {{"BRINDLEMOOR_CONFIG_DIR", store_folder.string()}}});
    // The page spins: its web process alone works.
    std::optional<pid_t> spinning;
    ASSERT_TRUE(eventually(
        [&] {
          spinning = busy_during(web_processes_below(program.pid()),
                                 [] { std::this_thread::sleep_for(300ms); });
          return spinning.has_value();
        },
        60s))
        << program.standard_error();

    // The user clicks into the page (it takes the keyboard focus, though it cannot answer).
    std::optional<fw::gtk::testing::ScreenBox> window;
    ASSERT_TRUE(eventually([&] {
      window = fw::gtk::testing::bring_forward_window_of(program.pid());
      return window.has_value();
    }));
    fw::gtk::testing::click(window->x + window->width / 2, window->y + window->height / 2);
    if (kill_the_page) {
      ASSERT_EQ(::kill(*spinning, SIGKILL), 0);
    }

    fw::gtk::testing::type_ctrl_key('q');
    EXPECT_EQ(program.exit_code_within(20s), 0) << program.standard_error();
  }
}

}  // namespace
}  // namespace brindlemoor::testing
