// A page's web process ends with its view, at once, even while the page spins in an endless loop:
// a viewer window's when the user closes the window (and no other page's with it), and the
// program's pages' when the program is asked to end by a signal.

#include <csignal>

#include <unistd.h>

#include "platform/framework/window.h"
#include "shell/tests/engine_processes.h"
#include "shell/tests/program_process.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

TEST_F(StoredInstances, closing_a_viewer_window_ends_the_web_process_of_its_spinning_page_alone) {
  const std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(open_viewer_window(eins));
  ASSERT_TRUE(eventually([] { return page_loaded("viewer-0", "Eins"); }));
  // The instance's page, of the same site, is marked; the viewer's page spins from the user's
  // click on.
  ASSERT_EQ(in_page(eins, "window.vorher = true; return true"), true);
  ASSERT_EQ(in_page("viewer-0", R"(
    document.addEventListener('click', () => { for (;;) {} });
    return true;)"),
            true);
  ASSERT_TRUE(click_element("viewer-0", "#name"));
  const std::optional<pid_t> spinning = spinning_web_process_below(::getpid(), 20s);
  ASSERT_TRUE(spinning);

  auto viewer = fw::window_by_label(program(), "viewer-0");
  ASSERT_TRUE(viewer);
  ASSERT_TRUE(fw::close_window(*viewer));
  EXPECT_TRUE(eventually([&] { return has_ended(*spinning); }, kEndsAtOnce));
  // The instance's page runs on as it was, in its own process.
  EXPECT_EQ(in_page(eins, "return window.vorher === true && document.title"), "Eins");
}

TEST_F(FirstStart, a_signal_to_end_ends_the_program_and_the_web_process_of_its_spinning_page) {
  const std::filesystem::path store_folder = spinning_page_store("spin-store");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    ProgramProcess program({.environment = {{"BRINDLEMOOR_CONFIG_DIR", store_folder.string()}}});
    const std::optional<pid_t> spinning = spinning_web_process_below(program.pid(), 60s);
    ASSERT_TRUE(spinning) << strsignal(signal) << "\n" << program.standard_error();

    ASSERT_EQ(::kill(program.pid(), signal), 0);
    // Ended by that signal, as before, for whoever waits for the program.
    EXPECT_EQ(program.exit_code_within(20s), 128 + signal) << strsignal(signal) << "\n"
                                                           << program.standard_error();
    EXPECT_TRUE(eventually([&] { return has_ended(*spinning); }, kEndsAtOnce)) << strsignal(signal);
  }
}

}  // namespace
}  // namespace brindlemoor::testing
