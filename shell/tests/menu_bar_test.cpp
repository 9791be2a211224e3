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
