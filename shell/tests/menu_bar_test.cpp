// The program's one window and its menu bar, read from the window system's own widgets, and the
// reload shortcut of the "Ansicht" menu.

#include <gmock/gmock.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

TEST_F(FirstStart, one_window_titled_brindlemoor_carries_the_four_menus_in_order) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  EXPECT_THAT(fw::gtk::testing::visible_window_titles(program()),
              Optional(ElementsAre("Brindlemoor")));
  EXPECT_THAT(fw::gtk::testing::menu_bar_captions(program(), "main"),
              Optional(ElementsAre("Brindlemoor", "Instanzen", "Ansicht", "Bearbeiten")));
}

// Clicks the menu bar's item, then the item of its submenu, as a user would.
::testing::AssertionResult choose_menu_item(const std::string& menu, const std::string& item) {
  auto top = fw::gtk::testing::menu_item_screen_box(program(), "main", {menu});
  if (!top) return ::testing::AssertionFailure() << "no menu " << menu;
  fw::gtk::testing::click(top->x + top->width / 2, top->y + top->height / 2);
  std::optional<ScreenBox> entry;
  if (!eventually([&] {
        entry = fw::gtk::testing::menu_item_screen_box(program(), "main", {menu, item});
        return entry.has_value();
      })) {
    return ::testing::AssertionFailure() << "the menu " << menu << " did not open with " << item;
  }
  fw::gtk::testing::click(entry->x + entry->width / 2, entry->y + entry->height / 2);
  return ::testing::AssertionSuccess();
}

TEST_F(StoredInstances, add_instance_menu_item_opens_the_form_ready_for_typing_the_name) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  // The user was working in the site.
  ASSERT_TRUE(click_element(eins, "#zaehler"));
  ASSERT_TRUE(
      eventually([&] { return fw::gtk::testing::focused_webview(program(), "main") == eins; }));

  ASSERT_TRUE(choose_menu_item("Brindlemoor", "Instanz hinzufügen \u2026"));
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
  EXPECT_EQ(rail_state()["cancel"], true);
  EXPECT_TRUE(eventually([&] { return box_of("rail") == client_box() && !box_of(eins); }));

  // Keys typed now land in the name field.
  fw::gtk::testing::type_text("Drei");
  EXPECT_TRUE(eventually([] { return rail_state()["name"] == "Drei"; })) << rail_state().dump();
}

TEST_F(StoredInstances, ctrl_r_loads_the_active_instance_page_again) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(click_element(eins, "#zaehler"));
  ASSERT_TRUE(eventually([&] {
    return in_page(eins, "return document.getElementById('zaehler').textContent") == "1";
  }));
  // A mark that only this document carries.
  ASSERT_EQ(in_page(eins, "window.vorher = true; return true"), true);

  ASSERT_TRUE(activate_main_window());
  fw::gtk::testing::type_ctrl_key('r');
  constexpr std::string_view kFreshDocument = R"(
    if (document.readyState !== 'complete' || window.vorher) return null;
    return document.getElementById('zaehler').textContent;)";
  EXPECT_TRUE(eventually([&] { return in_page(eins, kFreshDocument) == "0"; }))
      << in_page(eins, kFreshDocument).dump();
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
}

}  // namespace
}  // namespace brindlemoor::testing
