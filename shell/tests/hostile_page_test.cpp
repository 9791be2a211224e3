// A page that an instance shows sends bodies to the application's scheme in every form: while it
// loads, at every start, and on demand from itself and from a frame of another origin. The program
// keeps running, its rail is answered, and its memory stays where it was.

#include "platform/framework/runtime/gtk/tests/hostile_bodies.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using fw::gtk::testing::every_body_refused;
using fw::gtk::testing::kSendBodiesHereAndInFrame;
using fw::gtk::testing::peak_memory_kib;

TEST_F(HostileInstance, bodies_of_every_kind_leave_the_program_running_and_its_memory_flat) {
  std::string feind = instance_label(kFeindId);
  ASSERT_TRUE(eventually([&] { return page_loaded(feind, "Feind"); }));
  EXPECT_EQ(in_page(feind, "return await sentAtStart"), "failed");
  long quiet = peak_memory_kib();
  ASSERT_GT(quiet, 0);
  EXPECT_EQ(in_page(feind, kSendBodiesHereAndInFrame,
                    {{"frame", site_feind().address_on_localhost("/body-frame.html")}}),
            every_body_refused());
  EXPECT_LT(peak_memory_kib() - quiet, 20 * 1024) << "quiet " << quiet << " KiB";
  // The rail answers: its button for Feind and its "+".
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 2; }));
  EXPECT_EQ(store_text(), canonical_store({{kFeindId, "Feind", site_feind().address()}}, kFeindId));
}

}  // namespace
}  // namespace brindlemoor::testing
