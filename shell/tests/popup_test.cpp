// Started with two stored instances, Eins active: renaming and removing through the popup that a
// right click on an instance button opens.

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/webview.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using fw::gtk::testing::Key;
using nlohmann::json;

::testing::AssertionResult rail_drawn_with_buttons(std::size_t count) {
  json buttons = rail_state()["buttons"];
  if (buttons.size() != count) return ::testing::AssertionFailure() << buttons.dump();
  return ::testing::AssertionSuccess();
}

// A right click on the first instance button opens the page's own popup, never the engine's menu.
::testing::AssertionResult popup_opened_on_first_button() {
  if (auto clicked = click_element("rail", "#leiste .inst:nth-child(1)", Button::Right); !clicked) {
    return clicked;
  }
  if (!eventually([] { return rail_state()["popup"] == "Umbenennen …Entfernen"; })) {
    return ::testing::AssertionFailure() << "popup: " << rail_state()["popup"].dump();
  }
  if (fw::gtk::testing::popup_menu_open(program()) != false) {
    return ::testing::AssertionFailure() << "the engine's context menu is open";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(StoredInstances, rename_through_the_popup_field_takes_the_new_name_on_enter) {
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  ASSERT_TRUE(popup_opened_on_first_button());
  ASSERT_TRUE(click_element("rail", "#menue button:nth-child(1)"));

  // The field holds the current name, focused and all selected: typing replaces it.
  constexpr std::string_view kField = R"(
    const field = document.querySelector('#menue input');
    if (!field || document.activeElement !== field) return null;
    return [field.value, field.selectionStart, field.selectionEnd];)";
  ASSERT_TRUE(eventually([&] {
    return in_page("rail", kField) == json::parse(R"(["Eins", 0, 4])");
  })) << in_page("rail", kField).dump();
  fw::gtk::testing::type_text("Agentur Morgenrot");
  ASSERT_TRUE(eventually([&] {
    return in_page("rail", kField) == json::parse(R"(["Agentur Morgenrot", 17, 17])");
  })) << in_page("rail", kField).dump();
  fw::gtk::testing::press_key(Key::Enter);

  EXPECT_TRUE(eventually([] {
    return store_json()["instances"][0]["name"] == "Agentur Morgenrot";
  })) << store_text().value_or("(no store file)");
  EXPECT_TRUE(eventually([] { return rail_state()["buttons"][0]["text"] == "AM"; }));
  json state = rail_state();
  EXPECT_EQ(state["popup"], nullptr);
  EXPECT_EQ(state["buttons"][0]["label"], "Agentur Morgenrot");
  EXPECT_EQ(state["buttons"][0]["colour_by_name"], true);
  EXPECT_EQ(state["buttons"][1]["text"], "Z");
  EXPECT_EQ(store_json()["active"], kEinsId);
}

TEST_F(StoredInstances, escape_blank_name_or_a_click_outside_close_the_popup_without_a_change) {
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  auto rename_field_focused = [] {
    return in_page("rail",
                   "const f = document.querySelector('#menue input');"
                   "return !!f && document.activeElement === f && f.value === 'Eins'") == true;
  };
  auto popup_closed = [] { return rail_state()["popup"] == nullptr; };

  // Escape in the rename field.
  ASSERT_TRUE(popup_opened_on_first_button());
  ASSERT_TRUE(click_element("rail", "#menue button:nth-child(1)"));
  ASSERT_TRUE(eventually(rename_field_focused));
  fw::gtk::testing::type_text("Anders");
  ASSERT_TRUE(eventually([] {
    return in_page("rail", "return document.querySelector('#menue input').value") == "Anders";
  }));
  fw::gtk::testing::press_key(Key::Escape);
  EXPECT_TRUE(eventually(popup_closed)) << rail_state().dump();

  // Enter on a name of blanks only.
  ASSERT_TRUE(popup_opened_on_first_button());
  ASSERT_TRUE(click_element("rail", "#menue button:nth-child(1)"));
  ASSERT_TRUE(eventually(rename_field_focused));
  fw::gtk::testing::type_text("   ");
  fw::gtk::testing::press_key(Key::Enter);
  EXPECT_TRUE(eventually(popup_closed)) << rail_state().dump();

  // A click on the rail beside the popup.
  ASSERT_TRUE(popup_opened_on_first_button());
  ASSERT_TRUE(click_element("rail", "#leiste"));
  EXPECT_TRUE(eventually(popup_closed)) << rail_state().dump();

  EXPECT_EQ(rail_state()["buttons"][0]["label"], "Eins");
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
}

TEST_F(StoredInstances, remove_through_the_popup_asks_first_then_removes_instance_and_view) {
  std::string eins = instance_label(kEinsId);
  std::string zwei = instance_label(kZweiId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  ASSERT_TRUE(popup_opened_on_first_button());

  // "Entfernen" only asks.
  ASSERT_TRUE(click_element("rail", "#menue button.gefahr"));
  ASSERT_TRUE(eventually([] {
    return rail_state()["popup"] ==
           "„Eins“ aus der Leiste entfernen? Die Daten bleiben auf dem Server.Ja, "
           "entfernenAbbrechen";
  })) << rail_state()["popup"].dump();
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
  EXPECT_TRUE(fw::webview_by_label(program(), eins));

  // "Ja, entfernen": the instance and its view go; the first remaining instance takes over.
  ASSERT_TRUE(click_element("rail", "#menue button.gefahr"));
  EXPECT_TRUE(eventually([] {
    json store = store_json();
    return store.is_object() && store["instances"].size() == 1 &&
           store["instances"][0]["id"] == kZweiId && store["active"] == kZweiId;
  })) << store_text().value_or("(no store file)");
  EXPECT_TRUE(eventually([&] { return !fw::webview_by_label(program(), eins); }));
  EXPECT_TRUE(eventually([&] { return page_loaded(zwei, "Zwei"); }));
  EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(zwei); }));
  json state = rail_state();
  EXPECT_EQ(state["popup"], nullptr);
  ASSERT_EQ(state["buttons"].size(), 2u) << state.dump();
  EXPECT_EQ(state["buttons"][0]["text"], "Z");
  EXPECT_EQ(state["buttons"][0]["classes"], "inst aktiv");
}

}  // namespace
}  // namespace brindlemoor::testing
