// A page that allocates without end: its web process is ended at the limit (lowered to
// kRunawayLimitMib for this suite) within seconds, long before the page has taken its 2 GiB, and
// the program goes on: its rail is the same page and answers, its menus work.

#include <algorithm>
#include <map>

#include <unistd.h>

#include "shell/tests/engine_processes.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

TEST_F(RunawayInstance, page_allocating_without_end_loses_its_web_process_and_the_program_goes_on) {
  std::string gierig = instance_label(kGierigId);
  ASSERT_TRUE(eventually([&] { return page_loaded(gierig, "Gierig"); }));
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 2; }));
  // A mark that only this rail document carries.
  ASSERT_EQ(in_page("rail", "window.vorher = true; return true"), true);
  std::map<pid_t, long> before;
  for (const WebProcess& engine : web_processes_below(::getpid())) {
    before[engine.pid] = resident_kib(engine.pid).value_or(0);
  }

  // The page's web process is the one that grew by the page's first 128 MiB (below the limit).
  ASSERT_EQ(in_page(gierig, "return await grow(16)"), 16);
  pid_t runaway = 0;
  for (const auto& [pid, quiet] : before) {
    if (resident_kib(pid).value_or(0) - quiet > 100 * 1024) runaway = pid;
  }
  ASSERT_NE(runaway, 0);
  // From there on without end (up to 2 GiB, see site_gierig).
  ASSERT_EQ(in_page(gierig, "grow(256); return true"), true);
  auto running = [](pid_t pid) {
    std::vector<WebProcess> engines = web_processes_below(::getpid());
    return std::any_of(engines.begin(), engines.end(),
                       [&](const WebProcess& engine) { return engine.pid == pid; });
  };
  // The page takes about 160 MiB a second: at 2 GiB (some 12 s on) it stops growing and only the
  // engine's own look, every 30 s, would end it.
  EXPECT_TRUE(eventually([&] { return !running(runaway); }, 8s))
      << "still running with " << resident_kib(runaway).value_or(0) << " KiB";

  // The program goes on: the same rail document answers, every other web process still runs, and
  // the menu opens the rail's form.
  EXPECT_EQ(in_page("rail", "return window.vorher === true"), true);
  for (const auto& [pid, quiet] : before) {
    if (pid != runaway) {
      EXPECT_TRUE(running(pid)) << pid;
    }
  }
  ASSERT_TRUE(choose_menu_item("Brindlemoor", "Instanz hinzufügen \u2026"));
  EXPECT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
}

}  // namespace
}  // namespace brindlemoor::testing
