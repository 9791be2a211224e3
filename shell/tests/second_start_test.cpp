// Started with two stored instances on a session bus of the test's own: a second start of the
// program hands over to this running copy, which comes to the front, and ends with exit code 0
// without a window of its own and without writing the store.

#include "platform/framework/runtime/gtk/tests/covering_window.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_process.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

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

  // The user starts the program again, in the same session with the same folders.
  ProgramProcess second({.environment = {{"BRINDLEMOOR_CONFIG_DIR", config_dir().string()}}});
  ASSERT_EQ(second.exit_code_within(60s), 0) << "the second start did not end with 0; its output:\n"
                                             << second.standard_output();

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
