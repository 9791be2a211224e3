// A store folder whose file system is full: the user learns once that the changes are not saved,
// the window goes on working, and once there is room the next change saves the whole list.

#include <gmock/gmock.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "shell/tests/full_folder.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using ::testing::StartsWith;

std::optional<fw::gtk::testing::MessageDialogView> message() {
  return fw::gtk::testing::open_message_dialog(program());
}

TEST_F(FullStoreFolder, user_learns_once_that_changes_are_not_saved_and_the_next_save_takes_all) {
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }));
  const std::string before = store_text().value_or("");
  // Nothing of the user's is lost yet: no word at start.
  EXPECT_FALSE(message());

  // A new instance cannot be saved: one message says so.
  ASSERT_TRUE(click_element("rail", "#leiste .plus"));
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); }));
  ASSERT_TRUE(submit_form("Drei", "drei.example"));
  ASSERT_TRUE(eventually([] { return message().has_value(); }));
  EXPECT_EQ(message()->title, "Brindlemoor");
  EXPECT_THAT(message()->text, StartsWith("Die Leiste lie\u00df sich nicht speichern: "));
  EXPECT_EQ(store_text(), before);
  // It goes with its button, and the window is the user's again.
  ASSERT_TRUE(fw::gtk::testing::focus_message_dialog(program()));
  fw::gtk::testing::press_key(fw::gtk::testing::Key::Enter);
  ASSERT_TRUE(eventually([] { return !message(); }));
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"].size() == 4; }));

  // Further changes are not saved either, and no further message comes.
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(2)"));
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"][1]["classes"] == "inst aktiv"; }));
  EXPECT_FALSE(message());
  EXPECT_EQ(store_text(), before);

  // With room again, the next change saves everything the user did.
  free_full_folder(config_dir());
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(1)"));
  EXPECT_TRUE(eventually([] {
    nlohmann::json stored = store_json();
    return stored["instances"].size() == 3 && stored["instances"][2]["name"] == "Drei" &&
           stored["active"] == kEinsId;
  })) << store_text().value_or("");
  EXPECT_FALSE(message());
}

}  // namespace
}  // namespace brindlemoor::testing
