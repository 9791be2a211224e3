// The view's own reload and back: sites that were down when the program started come back with
// Ctrl+R and with "Neu laden" once they are up, and Ctrl+[ leaves the engine's error page.

#include <X11/keysym.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

// Whether the web view shows the engine's page for a site it could not reach.
bool shows_connection_error(const std::string& label) {
  nlohmann::json text = in_page(label, "return document.body ? document.body.innerText : ''");
  return text.is_string() &&
         text.get<std::string>().find("Connection refused") != std::string::npos;
}

TEST_F(UnreachableInstances, reload_and_back_of_the_view_retry_sites_that_were_down) {
  const std::string drei = instance_label(kDreiId);
  const std::string vier = instance_label(kVierId);
  ASSERT_TRUE(eventually([&] { return shows_connection_error(drei); }));
  ASSERT_TRUE(activate_main_window());

  // The site comes up; Ctrl+R asks it again.
  site_drei().server->start_listening();
  fw::gtk::testing::type_ctrl_key('r');
  EXPECT_TRUE(eventually([&] { return page_loaded(drei, "Drei"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(drei); }));

  // A link to a site that is still down, then Ctrl+[ back to the page before.
  ASSERT_EQ(in_page(drei, "location.href = vier; return true", {{"vier", site_vier().address()}}),
            true);
  ASSERT_TRUE(eventually([&] { return shows_connection_error(drei); }));
  fw::gtk::testing::type_ctrl_key(XK_bracketleft);
  EXPECT_TRUE(eventually([&] { return page_loaded(drei, "Drei"); }));

  // The other instance, chosen while its site is down; "Neu laden" once it is up.
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(2)"));
  ASSERT_TRUE(eventually([&] { return shows_connection_error(vier); }));
  site_vier().server->start_listening();
  ASSERT_TRUE(choose_menu_item("Ansicht", "Neu laden"));
  EXPECT_TRUE(eventually([&] { return page_loaded(vier, "Vier"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(vier); }));
}

}  // namespace
}  // namespace brindlemoor::testing
