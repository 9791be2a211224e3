// The popup that a right click on an instance button opens: renaming and removing through it, and
// the popup as the user sees it over the window (whole, beyond the rail's 68 px, inside the
// window) and closes it again (a click or right click anywhere outside, Escape).

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/webview.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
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

// A right click on the instance button opens the page's own popup, never the engine's menu.
::testing::AssertionResult popup_opened_on(std::string_view button) {
  if (auto clicked = click_element("rail", button, Button::Right); !clicked) return clicked;
  if (!eventually([] { return rail_state()["popup"] == "Umbenennen …Entfernen"; })) {
    return ::testing::AssertionFailure() << "popup: " << rail_state()["popup"].dump();
  }
  if (fw::gtk::testing::popup_menu_open(program()) != false) {
    return ::testing::AssertionFailure() << "the engine's context menu is open";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult popup_opened_on_first_button() {
  return popup_opened_on("#leiste .inst:nth-child(1)");
}

// "Entfernen" in the open popup: the popup asks whether to remove the instance of that name.
::testing::AssertionResult remove_question_asked_for(const std::string& name) {
  if (auto clicked = click_element("rail", "#menue button.gefahr"); !clicked) return clicked;
  std::string question = "„" + name +
                         "“ aus der Leiste entfernen? Die Daten bleiben auf dem Server.Ja, "
                         "entfernenAbbrechen";
  if (!eventually([&] { return rail_state()["popup"] == question; })) {
    return ::testing::AssertionFailure() << "popup: " << rail_state()["popup"].dump();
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
  ASSERT_TRUE(remove_question_asked_for("Eins"));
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

// Whether the rail web view covers the whole client area, as it does while its popup is open.
::testing::AssertionResult rail_covers_the_window() {
  auto rail = box_of("rail");
  auto client = client_box();
  if (!rail || !client || *rail != *client) {
    return ::testing::AssertionFailure()
           << "rail " << ::testing::PrintToString(rail) << " in the client area "
           << ::testing::PrintToString(client);
  }
  return ::testing::AssertionSuccess();
}

// What the screen shows in rows of the rail page from x = 69 (the first pixel beyond the rail) to
// `right`: how many pixels show the popup's background, how many the instance page's background
// (the popup would be cut off there), and how many something else (the popup's text and border).
struct BeyondTheRail {
  int popup = 0;
  int page = 0;
  int ink = 0;
};
BeyondTheRail beyond_the_rail(int top, int bottom, int right) {
  BeyondTheRail seen;
  auto rail = box_of("rail");
  if (!rail) return seen;
  for (int y = top; y < bottom; ++y) {
    auto row = fw::gtk::testing::screen_row(program(), rail->x + 69, rail->y + y, right - 69);
    if (!row) continue;
    for (const Rgb& pixel : *row) {
      if (pixel == rgb_of("#2b3138")) {
        ++seen.popup;
      } else if (pixel == rgb_of(site_eins().background)) {
        ++seen.page;
      } else {
        ++seen.ink;
      }
    }
  }
  return seen;
}

void PrintTo(const BeyondTheRail& seen, std::ostream* out) {
  *out << "popup " << seen.popup << ", page " << seen.page << ", ink " << seen.ink;
}

TEST_F(StoredInstances, popup_and_remove_question_show_whole_beyond_the_rail) {
  ASSERT_TRUE(eventually([] { return page_loaded(instance_label(kEinsId), "Eins"); }));
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  ASSERT_TRUE(popup_opened_on_first_button());
  EXPECT_TRUE(comes_true(rail_covers_the_window));

  // The row of "Entfernen" (the pointer rests on "Umbenennen …"), across the popup's width.
  json popup = box_in_rail("#menue");
  json entfernen = box_in_rail("#menue button:nth-child(2)");
  ASSERT_TRUE(popup.is_object() && entfernen.is_object()) << popup.dump() << entfernen.dump();
  EXPECT_GE(popup["right"].get<double>() - popup["left"].get<double>(), 150);
  EXPECT_LE(popup["right"].get<double>(), popup["viewport_width"].get<double>());
  int middle =
      static_cast<int>((entfernen["top"].get<double>() + entfernen["bottom"].get<double>()) / 2);
  int right = static_cast<int>(popup["right"].get<double>()) - 2;
  BeyondTheRail row;
  EXPECT_TRUE(eventually([&] {
    row = beyond_the_rail(middle, middle + 1, right);
    return row.page == 0 && row.popup > 40;
  })) << ::testing::PrintToString(row);

  // The question, every line of it, in full.
  ASSERT_TRUE(remove_question_asked_for("Eins"));
  popup = box_in_rail("#menue");
  json question = box_in_rail("#menue div");
  ASSERT_TRUE(popup.is_object() && question.is_object()) << popup.dump() << question.dump();
  EXPECT_LE(popup["right"].get<double>(), popup["viewport_width"].get<double>());
  EXPECT_GT(question["right"].get<double>(), 68 + 100) << question.dump();
  BeyondTheRail text;
  EXPECT_TRUE(eventually([&] {
    text = beyond_the_rail(static_cast<int>(question["top"].get<double>()),
                           static_cast<int>(question["bottom"].get<double>()),
                           static_cast<int>(popup["right"].get<double>()) - 2);
    return text.page == 0 && text.ink > 200 && text.popup > text.ink;
  })) << ::testing::PrintToString(text);
  EXPECT_TRUE(rail_covers_the_window());
}

// The popup shrinks from its items to the rename field: beside the rail, where the items were and
// the field is not, the window shows the instance page again at once (white, or the field's grey
// shadow), nothing of the items' tinted colours.
TEST_F(StoredInstances, rename_field_leaves_nothing_of_the_items_where_the_popup_shrank) {
  ASSERT_TRUE(eventually([] { return page_loaded(instance_label(kEinsId), "Eins"); }));
  auto client = client_box();
  ASSERT_TRUE(client);
  fw::gtk::testing::move_pointer(client->x + client->width - 20, client->y + client->height - 20);
  ASSERT_TRUE(keyboard_in_the_rail(3));
  fw::gtk::testing::press_shift_key(Key::F10);
  ASSERT_TRUE(eventually([] { return rail_state()["popup"] == "Umbenennen …Entfernen"; }));
  ASSERT_TRUE(comes_true(rail_covers_the_window));
  json items = box_in_rail("#menue");
  ASSERT_TRUE(items.is_object());
  int bottom = static_cast<int>(items["bottom"].get<double>()) - 1;
  int right = static_cast<int>(items["right"].get<double>()) - 1;
  // The items are on the screen beyond the rail, down to their last row.
  BeyondTheRail drawn;
  ASSERT_TRUE(eventually([&] {
    drawn = beyond_the_rail(bottom - 3, bottom - 2, right);
    return drawn.popup > 40;
  })) << ::testing::PrintToString(drawn);

  fw::gtk::testing::press_key(Key::Enter);
  ASSERT_TRUE(focus_comes_to("Neuer Name"));
  json field = box_in_rail("#menue");
  ASSERT_TRUE(field.is_object());
  ASSERT_LT(field["bottom"].get<double>() + 4, bottom) << field.dump() << items.dump();

  auto rail = box_of("rail");
  ASSERT_TRUE(rail);
  int tinted = 0;
  EXPECT_TRUE(eventually(
      [&] {
        tinted = 0;
        for (int y = static_cast<int>(field["bottom"].get<double>()) + 2; y <= bottom; ++y) {
          auto row = fw::gtk::testing::screen_row(program(), rail->x + 69, rail->y + y, right - 69);
          for (const Rgb& pixel : row.value_or(std::vector<Rgb>{})) {
            int spread =
                std::max({pixel.r, pixel.g, pixel.b}) - std::min({pixel.r, pixel.g, pixel.b});
            if (spread > 6) ++tinted;
          }
        }
        return tinted == 0;
      },
      5s))
      << tinted << " pixels still show the items";
}

// Each way of leaving the popup alone: it closes, nothing changes, the rail is the 68-px strip
// again and the instance page takes clicks as before.
TEST_F(StoredInstances, click_outside_or_escape_closes_the_popup_at_every_stage) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  ASSERT_TRUE(activate_main_window());
  constexpr std::string_view kPresses = "return window.gedrueckt";
  ASSERT_EQ(in_page(eins, R"(
    window.gedrueckt = 0;
    addEventListener('mousedown', () => { gedrueckt += 1; }, true);
    return true;)"),
            true);
  auto in_instance_area = [](Button button) {
    auto client = client_box();
    if (client) fw::gtk::testing::click(client->x + 700, client->y + 500, button);
  };
  struct Row {
    const char* name;
    const char* stage;  // the popup control clicked before, or null
    std::function<void()> leave;
  };
  const Row rows[] = {
      {"click_into_the_instance_area", nullptr, [&] { in_instance_area(Button::Left); }},
      {"right_click_into_the_instance_area", nullptr, [&] { in_instance_area(Button::Right); }},
      {"escape_at_the_buttons", nullptr, [] { fw::gtk::testing::press_key(Key::Escape); }},
      {"escape_in_the_rename_field", "#menue button:nth-child(1)",
       [] { fw::gtk::testing::press_key(Key::Escape); }},
      {"escape_at_the_remove_question", "#menue button.gefahr",
       [] { fw::gtk::testing::press_key(Key::Escape); }},
      {"click_into_the_instance_area_at_the_question", "#menue button.gefahr",
       [&] { in_instance_area(Button::Left); }},
  };
  for (const Row& row : rows) {
    ASSERT_TRUE(popup_opened_on_first_button()) << row.name;
    if (row.stage != nullptr) {
      ASSERT_TRUE(click_element("rail", row.stage)) << row.name;
      ASSERT_TRUE(eventually([] { return rail_state()["popup"] != "Umbenennen …Entfernen"; }))
          << row.name;
    }
    ASSERT_TRUE(comes_true(rail_covers_the_window)) << row.name;
    row.leave();
    EXPECT_TRUE(eventually([] { return rail_state()["popup"] == nullptr; }))
        << row.name << ": " << rail_state()["popup"].dump();
    EXPECT_TRUE(comes_true([&] { return shown_beside_the_rail(eins); })) << row.name;
    EXPECT_NE(fw::gtk::testing::popup_menu_open(program()), true) << row.name;
  }
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));

  // A click that closes the popup does nothing else; the page takes the next one.
  EXPECT_EQ(in_page(eins, kPresses), 0);
  ASSERT_TRUE(click_element(eins, "#zaehler"));
  EXPECT_TRUE(eventually([&] {
    return in_page(eins, "return document.getElementById('zaehler').textContent") == "1";
  }));
  EXPECT_EQ(in_page(eins, kPresses), 1);
}

TEST_F(StoredInstances, right_click_anywhere_in_the_rail_shows_no_engine_menu) {
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(3); }));
  ASSERT_EQ(in_page("rail", R"(
    window.rechts = [];
    addEventListener('contextmenu', (e) => rechts.push(e.target.id || e.target.className));
    return true;)"),
            true);
  std::size_t seen = 0;
  for (std::string_view place : {"#leiste", "#leiste .plus"}) {
    ASSERT_TRUE(click_element("rail", place, Button::Right)) << place;
    ASSERT_TRUE(eventually([&] { return in_page("rail", "return rechts").size() == seen + 1; }))
        << place;
    ++seen;
    EXPECT_FALSE(
        eventually([] { return fw::gtk::testing::popup_menu_open(program()) == true; }, 1s))
        << "the engine's menu opened at " << place;
  }
  EXPECT_EQ(in_page("rail", "return rechts"), json::parse(R"(["leiste", "plus"])"));
  EXPECT_EQ(rail_state()["popup"], nullptr);
}

// Moved up to the window's bottom edge from the pointer's place: the page's box ends there, and
// the screen shows its lower border in the last row of the window.
::testing::AssertionResult popup_ends_at_the_bottom_edge(double pointer_y) {
  json popup;
  if (!eventually([&] {
        popup = box_in_rail("#menue");
        return popup.is_object() &&
               std::abs(popup["bottom"].get<double>() - popup["viewport_height"].get<double>()) < 1;
      })) {
    return ::testing::AssertionFailure() << "popup " << popup.dump();
  }
  auto client = client_box();
  if (!client || popup["viewport_height"] != client->height) {
    return ::testing::AssertionFailure() << "the rail does not reach the bottom edge";
  }
  if (popup["top"].get<double>() < 0 || popup["top"].get<double>() >= pointer_y) {
    return ::testing::AssertionFailure()
           << "popup " << popup.dump() << " for the pointer at " << pointer_y;
  }
  auto last_row = [&] { return screen_pixel(client->x + 100, client->y + client->height - 1); };
  if (!eventually([&] { return last_row() == rgb_of("#3b444d"); })) {
    return ::testing::AssertionFailure()
           << "the window's last row shows " << ::testing::PrintToString(last_row());
  }
  return ::testing::AssertionSuccess();
}

TEST_F(LongList, popup_at_the_lowest_button_stays_inside_the_window) {
  ASSERT_TRUE(comes_true([] { return rail_drawn_with_buttons(16); }));
  constexpr std::string_view kLowest = "#leiste .inst:nth-child(15)";
  json button = box_in_rail(kLowest);
  ASSERT_TRUE(button.is_object());
  double pointer_y = (button["top"].get<double>() + button["bottom"].get<double>()) / 2;

  ASSERT_TRUE(popup_opened_on(kLowest));
  EXPECT_TRUE(popup_ends_at_the_bottom_edge(pointer_y));
  ASSERT_TRUE(remove_question_asked_for("Nr 15"));
  EXPECT_TRUE(popup_ends_at_the_bottom_edge(pointer_y));
}

}  // namespace
}  // namespace brindlemoor::testing
