// Started with two stored instances on a session bus of the test's own: a second start of the
// program hands over to this running copy, which comes to the front, and ends with exit code 0
// without a window of its own and without writing the store.

#include <cstdlib>
#include <regex>

#include "platform/framework/runtime/gtk/tests/covering_window.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/session_bus.h"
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

// A launcher starts the program again and gives the start its tokens, which compositors that
// enforce activation demand before they raise a window: the start passes them to this copy, as
// GTK programs do, and this copy's window takes them.
TEST_F(StoredInstancesOnSessionBus, second_start_hands_its_launch_tokens_to_this_copy) {
  ASSERT_TRUE(eventually([] { return page_loaded(instance_label(kEinsId), "Eins"); }));
  fw::gtk::testing::BusMonitor bus(std::getenv("DBUS_SESSION_BUS_ADDRESS"),
                                   "interface='org.gtk.Application',member='Activate'",
                                   std::filesystem::temp_directory_path());
  ASSERT_TRUE(bus.watching_within(20s));

  ProgramProcess second({.environment = {{"BRINDLEMOOR_CONFIG_DIR", config_dir().string()},
                                         {"XDG_ACTIVATION_TOKEN", "aktivierung-42"},
                                         {"DESKTOP_STARTUP_ID", "start-42"}}});
  ASSERT_EQ(second.exit_code_within(60s), 0) << second.standard_error();

  // On the bus, the request to come forward carries both, under the names GTK programs use.
  auto carries = [&](const std::string& key, const std::string& token) {
    return std::regex_search(
        bus.seen(), std::regex("string \"" + key + "\"\\s+variant\\s+string \"" + token + "\""));
  };
  EXPECT_TRUE(eventually([&] {
    return carries("activation-token", "aktivierung-42") &&
           carries("desktop-startup-id", "start-42");
  })) << bus.seen();
  // This copy's window took the start's id (on X11 the window carries it, and the launch ends).
  EXPECT_TRUE(eventually([] {
    return fw::gtk::testing::window_startup_id(program(), "main") == "start-42";
  })) << fw::gtk::testing::window_startup_id(program(), "main").value_or("(none)");
  EXPECT_TRUE(
      eventually([] { return fw::gtk::testing::window_has_keyboard_focus(program(), "main"); }));
}

}  // namespace
}  // namespace brindlemoor::testing
