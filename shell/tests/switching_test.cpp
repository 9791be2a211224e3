// Started with two stored instances, Eins active: switching by the rail's buttons and by Ctrl with
// a digit keeps each page as it was, and a resized window lays the views out again.

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/window.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using nlohmann::json;

json counter(const std::string& label) {
  return in_page(label, "return document.getElementById('zaehler').textContent");
}

// Clicks the page's counter until it shows `value`, one click at a time.
::testing::AssertionResult count_up_to(const std::string& label, int value) {
  for (int n = 1; n <= value; ++n) {
    if (auto clicked = click_element(label, "#zaehler"); !clicked) return clicked;
    if (!eventually([&] { return counter(label) == std::to_string(n); })) {
      return ::testing::AssertionFailure() << label << " counts " << counter(label).dump();
    }
  }
  return ::testing::AssertionSuccess();
}

std::optional<std::string> focused_webview() {
  return fw::gtk::testing::focused_webview(program(), "main");
}

json active_classes() {
  json classes = json::array();
  json state = rail_state();
  for (const json& button : state["buttons"]) classes.push_back(button["classes"]);
  return classes;
}

TEST_F(StoredInstances, switching_by_click_and_by_ctrl_digit_keeps_each_pages_state) {
  std::string eins = instance_label(kEinsId);
  std::string zwei = instance_label(kZweiId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  ASSERT_TRUE(count_up_to(eins, 3));

  // A click on Zwei's button, once the rail shows it, makes its view, shows it and hides Eins.
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }))
      << rail_state().dump();
  ASSERT_TRUE(click_element("rail", "#leiste .inst:nth-child(2)"));
  ASSERT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(zwei); }));
  EXPECT_FALSE(box_of(eins));
  EXPECT_TRUE(eventually([] { return store_json()["active"] == kZweiId; })) << *store_text();
  // The rail redraws from the event that follows the save.
  EXPECT_TRUE(eventually([] {
    return active_classes() == json::parse(R"(["inst", "inst aktiv", "plus"])");
  })) << active_classes().dump();
  ASSERT_TRUE(count_up_to(zwei, 1));

  // Ctrl+1 and Ctrl+2 switch back and forth; each page still counts where it stood.
  ASSERT_TRUE(activate_main_window());
  fw::gtk::testing::type_ctrl_key('1');
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  EXPECT_FALSE(box_of(zwei));
  EXPECT_EQ(counter(eins), "3");
  // Keys typed next go to the page that came into view.
  EXPECT_TRUE(eventually([&] { return focused_webview() == eins; }))
      << focused_webview().value_or("");
  EXPECT_TRUE(eventually([] { return store_json()["active"] == kEinsId; })) << *store_text();
  EXPECT_TRUE(eventually([] { return active_classes()[0] == "inst aktiv"; }));

  fw::gtk::testing::type_ctrl_key('2');
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(zwei); }));
  EXPECT_FALSE(box_of(eins));
  EXPECT_EQ(counter(zwei), "1");
  EXPECT_TRUE(eventually([&] { return focused_webview() == zwei; }))
      << focused_webview().value_or("");
  EXPECT_TRUE(eventually([] { return store_json()["active"] == kZweiId; })) << *store_text();
  EXPECT_EQ(store_text(), canonical_two_instance_store(kZweiId));
}

TEST_F(StoredInstances, resized_window_lays_the_views_out_again) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  auto window = fw::window_by_label(program(), "main");
  ASSERT_TRUE(window);

  struct Size {
    int width;
    int height;
  };
  for (Size size : {Size{1000, 700}, Size{1500, 900}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    ASSERT_TRUE(fw::gtk::testing::resize_client_area(program(), "main", size.width, size.height));
    EXPECT_TRUE(comes_true([&]() -> ::testing::AssertionResult {
      auto client = client_box();
      if (!client || client->width != size.width || client->height != size.height) {
        return ::testing::AssertionFailure() << "the window keeps its size";
      }
      return shown_beside_the_rail(eins);
    }));
    auto inner = fw::window_inner_size(*window);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->width, static_cast<std::uint32_t>(size.width));
    EXPECT_EQ(inner->height, static_cast<std::uint32_t>(size.height));
    // The site's own viewport follows too.
    EXPECT_TRUE(eventually([&] {
      return in_page(eins, "return [innerWidth, innerHeight]") ==
             json::array({size.width - 68, size.height});
    })) << in_page(eins, "return [innerWidth, innerHeight]").dump();
    EXPECT_TRUE(eventually([&] {
      return in_page("rail", "return [innerWidth, innerHeight]") == json::array({68, size.height});
    })) << in_page("rail", "return [innerWidth, innerHeight]").dump();
  }
}

}  // namespace
}  // namespace brindlemoor::testing
