// The first start with an empty store folder: the rail page's form, adding instances through it
// with real clicks and keys, a refused address, the "+" button and "Abbrechen".

#include <algorithm>
#include <filesystem>

#include <gmock/gmock.h>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

// Sorted, so the comparison with an expected list does not depend on the order the directory
// yields.
std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using nlohmann::json;
using ::testing::MatchesRegex;

// The rail's background colour, checked on screen at the last column the rail covers.
constexpr const char* kRailBackground = "#17191c";

TEST_F(FirstStart, form_fills_the_window_with_the_focus_in_the_address_field_and_no_cancel) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); })) << rail_state().dump();
  json state = rail_state();
  EXPECT_EQ(state["rail"], false);
  EXPECT_EQ(state["cancel"], false);
  EXPECT_EQ(state["error"], "");
  auto client = client_box();
  ASSERT_TRUE(client);
  EXPECT_EQ(box_of("rail"), client);
  EXPECT_EQ(state["width"], client->width);

  // The focus is real: keys typed into the activated window land in the address field.
  ASSERT_TRUE(activate_main_window());
  // The named webview, not just the window, has the keyboard focus, so typed text goes to the rail
  // page.
  EXPECT_EQ(fw::gtk::testing::focused_webview(program(), "main"), "rail");
  fw::gtk::testing::type_text("morgenrot.example");
  EXPECT_TRUE(eventually([] { return rail_state()["address"] == "morgenrot.example"; }))
      << rail_state().dump();

  // The start saved the empty store, making the folder that did not exist, and left nothing else.
  EXPECT_EQ(store_text(), canonical_store({}, ""));
  // The start created the folder and wrote only the store file into it.
  EXPECT_EQ(folder_entries(config_dir()), std::vector<std::string>{"instances.json"});
}

TEST_F(FirstStart, name_address_and_enter_show_the_site_beside_a_68_px_rail_and_store_it) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  ASSERT_TRUE(submit_form("Eins", site_eins().address()));

  std::string id = stored_id(1, 0);
  ASSERT_THAT(id, MatchesRegex("i[0-9a-f]{8}")) << store_text().value_or("(no store file)");
  EXPECT_EQ(store_text(), canonical_store({{id, "Eins", site_eins().address()}}, id));

  std::string label = instance_label(id);
  ASSERT_TRUE(eventually([&] { return page_loaded(label, "Eins"); }));
  EXPECT_EQ(in_page(label, "return location.href"), site_eins().address());
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(label); }));

  // On the screen the rail's background ends at 68 px, where the site's begins.
  auto client = client_box();
  ASSERT_TRUE(client);
  // A row 40 px above the client area's bottom; x is taken from the client's left edge, so 67 is
  // the rail's last column and 68 the site's first.
  int row = client->y + client->height - 40;
  auto boundary_drawn = [&] {
    return screen_pixel(client->x + 67, row) == rgb_of(kRailBackground) &&
           screen_pixel(client->x + 68, row) == rgb_of(site_eins().background);
  };
  // On failure both sampled pixels are printed, to tell a wrong boundary from a wrong colour.
  EXPECT_TRUE(eventually(boundary_drawn))
      << "at x 67: " << ::testing::PrintToString(screen_pixel(client->x + 67, row))
      << ", at x 68: " << ::testing::PrintToString(screen_pixel(client->x + 68, row));

  EXPECT_TRUE(eventually([] { return rail_state()["width"] == 68; })) << rail_state().dump();
  json state = rail_state();
  EXPECT_EQ(state["form"], false);
  EXPECT_EQ(state["rail"], true);
  // Drops the first seven characters and the last one of the address, giving the host text
  // expected after the name in the button's title.
  std::string host = site_eins().address().substr(7, site_eins().address().size() - 8);
  // Expected buttons: the instance's first letter, marked active and coloured by its name, then
  // the "+" button, which is not.
  EXPECT_EQ(state["buttons"], json::parse(R"([
      {"text": "E", "classes": "inst aktiv", "label": "Eins", "title": "Eins\n)" +
                                          host +
                                          R"(", "colour_by_name": true},
      {"text": "+", "classes": "plus", "label": "Brindlemoor hinzufügen",
       "title": "Brindlemoor hinzufügen", "colour_by_name": false}])"));
  // A successful submit empties both fields, so the form opens blank the next time.
  EXPECT_EQ(state["name"], "");
  EXPECT_EQ(state["address"], "");
}

TEST_F(FirstStart, resized_window_keeps_the_form_over_the_whole_window) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  // The form still covers the whole client area after a resize, in the native box and in the
  // page's own viewport size.
  ASSERT_TRUE(fw::gtk::testing::resize_client_area(program(), "main", 1000, 700));
  EXPECT_TRUE(eventually([] {
    auto client = client_box();
    return client && client->width == 1000 && client->height == 700 && box_of("rail") == client;
  })) << ::testing::PrintToString(box_of("rail"));
  EXPECT_TRUE(eventually([] {
    // The page's viewport matches the client area, so the web view itself was resized, not only
    // its box.
    return in_page("rail", "return [innerWidth, innerHeight]") == json::array({1000, 700});
  }));
  EXPECT_EQ(rail_state()["form"], true);
}

TEST_F(FirstStart, refused_address_shows_its_message_and_keeps_the_typed_texts) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  ASSERT_TRUE(submit_form("Beispiel", "http://example.com"));

  ASSERT_TRUE(eventually([] { return rail_state()["error"] != ""; }));
  json state = rail_state();
  EXPECT_EQ(state["error"], "Bitte eine Adresse mit https:// angeben.");
  EXPECT_EQ(state["name"], "Beispiel");
  EXPECT_EQ(state["address"], "http://example.com");
  EXPECT_EQ(state["form"], true);
  EXPECT_EQ(box_of("rail"), client_box());
  EXPECT_EQ(store_text(), canonical_store({}, ""));
}

TEST_F(FirstStart, plus_button_opens_the_form_for_a_second_instance_and_cancel_closes_it) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  ASSERT_TRUE(submit_form("Eins", site_eins().address()));
  std::string eins = instance_label(stored_id(1, 0));
  ASSERT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));

  // "+": the form over the whole window, this time with "Abbrechen" and the focus on the name.
  ASSERT_TRUE(click_element("rail", ".plus"));
  // With "+", the focus starts in the name field ("n") instead of the address field ("a"), and the
  // form has "Abbrechen".
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();
  EXPECT_EQ(rail_state()["cancel"], true);
  // While the form is up, the instance's view has no box on screen.
  EXPECT_TRUE(eventually([&] { return box_of("rail") == client_box() && !box_of(eins); }));

  // "Abbrechen" goes back to the rail beside the instance.
  ASSERT_TRUE(click_element("rail", "#abbruch"));
  EXPECT_TRUE(eventually([] { return rail_state()["rail"] == true; }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); }));
  // Cancelling stores nothing: the store still holds one instance.
  EXPECT_EQ(store_json()["instances"].size(), 1u);

  // "+" again, and the second instance through the form.
  ASSERT_TRUE(click_element("rail", ".plus"));
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); }));
  ASSERT_TRUE(submit_form("Zwei", site_zwei().address()));
  std::string zwei_id = stored_id(2, 1);
  ASSERT_FALSE(zwei_id.empty()) << store_text().value_or("(no store file)");
  // The instance added last becomes the active one.
  EXPECT_EQ(store_json()["active"], zwei_id);
  EXPECT_EQ(store_json()["instances"][1]["address"], site_zwei().address());

  std::string zwei = instance_label(zwei_id);
  ASSERT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(zwei); }));
  // Only the active instance's view is shown beside the rail.
  EXPECT_FALSE(box_of(eins)) << "the first instance's view is still shown";
  json buttons = rail_state()["buttons"];
  ASSERT_EQ(buttons.size(), 3u) << buttons.dump();
  // The first instance loses "aktiv" to the second; "+" follows at index 2.
  EXPECT_EQ(buttons[0]["classes"], "inst");
  EXPECT_EQ(buttons[1]["classes"], "inst aktiv");
  EXPECT_EQ(buttons[1]["text"], "Z");
}

}  // namespace
}  // namespace brindlemoor::testing
