// The rail with the keyboard alone, as in any GTK program: Tab into the rail, Enter on a button,
// Shift+F10 or the menu key for its popup, the arrows and Enter inside it, Escape out; and what
// shows where the focus is.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using fw::gtk::testing::Key;
using fw::gtk::testing::press_key;
using fw::gtk::testing::press_shift_key;
using nlohmann::json;

::testing::AssertionResult popup_shows(const json& text) {
  if (!eventually([&] { return rail_state()["popup"] == text; }, 10s)) {
    return ::testing::AssertionFailure() << "the popup shows " << rail_state()["popup"].dump();
  }
  return ::testing::AssertionSuccess();
}

constexpr std::string_view kMenu = "Umbenennen …Entfernen";
constexpr std::string_view kQuestionAboutZwei =
    "„Zwei“ aus der Leiste entfernen? Die Daten bleiben auf dem Server.Ja, entfernenAbbrechen";

TEST_F(StoredInstances, rename_and_remove_with_the_keyboard_alone) {
  ASSERT_TRUE(keyboard_in_the_rail(3));

  // Shift+F10 opens the popup of the focused button and puts the focus on its first item.
  press_shift_key(Key::F10);
  ASSERT_TRUE(popup_shows(kMenu));
  ASSERT_TRUE(focus_comes_to("Umbenennen …"));
  press_key(Key::Enter);
  // The field holds the name, all selected, and tells assistive technology what it is for.
  constexpr std::string_view kField = R"(
    const field = document.querySelector('#menue input');
    if (!field || document.activeElement !== field) return null;
    return [field.value, field.selectionStart, field.selectionEnd, field.getAttribute('aria-label'),
            document.getElementById('menue').getAttribute('role')];)";
  ASSERT_TRUE(eventually([&] {
    return in_page("rail", kField) == json::parse(R"(["Eins", 0, 4, "Neuer Name", "dialog"])");
  })) << in_page("rail", kField).dump();
  fw::gtk::testing::type_text("Morgenrot");
  press_key(Key::Enter);
  EXPECT_TRUE(eventually([] { return store_json()["instances"][0]["name"] == "Morgenrot"; }))
      << store_text().value_or("(no store file)");
  // Back on the renamed instance's button, which the rail has drawn anew.
  EXPECT_TRUE(focus_comes_to("Morgenrot"));

  // The menu key on the next button; Down to "Entfernen".
  press_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Zwei"));
  press_key(Key::Menu);
  ASSERT_TRUE(popup_shows(kMenu));
  ASSERT_TRUE(focus_comes_to("Umbenennen …"));
  press_key(Key::Down);
  ASSERT_TRUE(focus_comes_to("Entfernen"));
  press_key(Key::Enter);
  // The question takes the focus on its harmless answer; Up goes round to "Ja, entfernen".
  ASSERT_TRUE(popup_shows(kQuestionAboutZwei));
  ASSERT_TRUE(focus_comes_to("Abbrechen"));
  press_key(Key::Up);
  ASSERT_TRUE(focus_comes_to("Ja, entfernen"));
  press_key(Key::Enter);

  EXPECT_TRUE(eventually([] {
    json store = store_json();
    return store.is_object() && store["instances"].size() == 1 && store["active"] == kEinsId;
  })) << store_text().value_or("(no store file)");
  // The removed instance's button is gone: the focus goes to the active one.
  EXPECT_TRUE(focus_comes_to("Morgenrot"));
  EXPECT_EQ(rail_state()["popup"], nullptr);
}

// Every way of leaving the popup from the keyboard without a change puts the focus back on the
// button it belongs to, so that the next key goes on from there.
TEST_F(StoredInstances, leaving_the_popup_by_keyboard_returns_the_focus_to_its_button) {
  ASSERT_TRUE(keyboard_in_the_rail(3));
  press_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Zwei"));
  struct Row {
    const char* name;
    std::vector<Key> to_the_stage;  // after the popup opened on its first item
    Key leave;
  };
  const Row rows[] = {
      {"escape_at_the_items", {}, Key::Escape},
      {"escape_in_the_rename_field", {Key::Enter}, Key::Escape},
      {"escape_at_the_question", {Key::Down, Key::Enter}, Key::Escape},
      {"enter_on_abbrechen", {Key::Up, Key::Enter}, Key::Enter},
  };
  for (const Row& row : rows) {
    press_shift_key(Key::F10);
    ASSERT_TRUE(popup_shows(kMenu)) << row.name;
    ASSERT_TRUE(focus_comes_to("Umbenennen …")) << row.name;
    for (Key key : row.to_the_stage) press_key(key);
    ASSERT_TRUE(row.to_the_stage.empty() || eventually([] {
                  json popup = rail_state()["popup"];
                  return popup != kMenu && popup != nullptr;
                }))
        << row.name;
    press_key(row.leave);
    EXPECT_TRUE(popup_shows(nullptr)) << row.name;
    EXPECT_TRUE(focus_comes_to("Zwei")) << row.name;
  }
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
}

TEST_F(StoredInstances, enter_switches_and_the_focus_stays_on_the_chosen_button) {
  ASSERT_TRUE(keyboard_in_the_rail(3));
  constexpr std::string_view kCurrent = R"(
    return Array.from(document.querySelectorAll('#leiste [aria-current]'),
                      (b) => b.getAttribute('aria-label') + ' ' + b.getAttribute('aria-current'));)";
  EXPECT_EQ(in_page("rail", kCurrent), json::parse(R"(["Eins page"])"));
  press_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Zwei"));

  press_key(Key::Enter);

  EXPECT_TRUE(eventually([] { return store_json()["active"] == kZweiId; }));
  EXPECT_TRUE(comes_true([] { return shown_beside_the_rail(instance_label(kZweiId)); }));
  // Assistive technology hears which instance is shown now.
  EXPECT_TRUE(eventually([&] {
    return in_page("rail", kCurrent) == json::parse(R"(["Zwei page"])");
  })) << in_page("rail", kCurrent);
  EXPECT_TRUE(focus_comes_to("Zwei"));
  // The next Tab goes on from there.
  press_key(Key::Tab);
  EXPECT_TRUE(focus_comes_to("Brindlemoor hinzufügen"));
}

TEST_F(StoredInstances, escape_cancels_the_add_form_and_the_focus_returns_to_plus) {
  ASSERT_TRUE(keyboard_in_the_rail(3));
  press_key(Key::Tab);
  press_key(Key::Tab);
  ASSERT_TRUE(focus_comes_to("Brindlemoor hinzufügen"));
  press_key(Key::Enter);
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("n"); })) << rail_state().dump();

  press_key(Key::Escape);

  EXPECT_TRUE(eventually([] { return rail_state()["rail"] == true; })) << rail_state().dump();
  EXPECT_TRUE(comes_true([] { return shown_beside_the_rail(instance_label(kEinsId)); }));
  EXPECT_TRUE(focus_comes_to("Brindlemoor hinzufügen"));
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
}

// WCAG's relative luminance and contrast ratio of two colours.
double luminance(const Rgb& colour) {
  auto channel = [](std::uint8_t value) {
    double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.r) + 0.7152 * channel(colour.g) + 0.0722 * channel(colour.b);
}

double contrast(const Rgb& a, const Rgb& b) {
  double lighter = std::max(luminance(a), luminance(b));
  double darker = std::min(luminance(a), luminance(b));
  return (lighter + 0.05) / (darker + 0.05);
}

// The pixels 1 to 8 px out from a button of the rail (up to half the gap to the next button),
// along the middle of each side, by their place in the rail page.
using Pixels = std::map<std::pair<int, int>, Rgb>;

Pixels ring_pixels(const json& button) {
  Pixels ring;
  auto rail = box_of("rail");
  if (!rail || !button.is_object()) return ring;
  auto left = static_cast<int>(button["left"].get<double>());
  auto top = static_cast<int>(button["top"].get<double>());
  auto right = static_cast<int>(button["right"].get<double>());
  auto bottom = static_cast<int>(button["bottom"].get<double>());
  auto keep = [&](int x, int y) {
    if (auto pixel = screen_pixel(rail->x + x, rail->y + y)) ring[{x, y}] = *pixel;
  };
  for (int out = 1; out <= 8; ++out) {
    for (int along = 11; along < 33; ++along) {
      keep(left - 1 - out, top + along);
      keep(right + out, top + along);
      keep(left + along, top - 1 - out);
      keep(left + along, bottom + out);
    }
  }
  return ring;
}

// The weakest side's best contrast between its ring pixels now and the same pixels before.
double weakest_side(const Pixels& now, const Pixels& before, const json& button) {
  double left = button["left"].get<double>();
  double right = button["right"].get<double>();
  double top = button["top"].get<double>();
  double sides[4] = {0, 0, 0, 0};
  for (const auto& [place, colour] : now) {
    auto was = before.find(place);
    if (was == before.end()) continue;
    auto [x, y] = place;
    int side = x < left ? 0 : x >= right ? 1 : y < top ? 2 : 3;
    sides[side] = std::max(sides[side], contrast(colour, was->second));
  }
  return *std::min_element(std::begin(sides), std::end(sides));
}

// Wherever the focus ring is drawn, it stands out by at least 3:1 from what the same pixels show
// without the focus, on every side: on an inactive button (whose opacity dims what it draws) and
// on the active one (whose own rings must not look the same).
TEST_F(StoredInstances, focus_ring_shows_at_3_to_1_on_every_side_also_on_the_active_button) {
  ASSERT_TRUE(eventually([] { return page_loaded(instance_label(kEinsId), "Eins"); }));
  auto client = client_box();
  ASSERT_TRUE(client);
  // The pointer away from the rail, so that nothing there is hovered or has a tooltip.
  fw::gtk::testing::move_pointer(client->x + client->width - 20, client->y + client->height - 20);
  ASSERT_TRUE(comes_true([] {
    return rail_state()["buttons"].size() == 3 ? ::testing::AssertionSuccess()
                                               : ::testing::AssertionFailure();
  }));
  struct Row {
    const char* name;
    const char* button;
    json box;
    Pixels unfocused;
  };
  Row rows[] = {
      {"active", "#leiste .inst:nth-child(1)", {}, {}},
      {"inactive", "#leiste .inst:nth-child(2)", {}, {}},
  };
  for (Row& row : rows) {
    row.box = box_in_rail(row.button);
    ASSERT_TRUE(row.box.is_object()) << row.name;
    row.unfocused = ring_pixels(row.box);
  }
  ASSERT_TRUE(activate_main_window());

  for (const Row& row : rows) {
    // Tab after Tab from where the focus is, in the rail's order.
    press_key(Key::Tab);
    ASSERT_TRUE(eventually([&] {
      return in_page("rail", "return document.activeElement === document.querySelector(s)",
                     {{"s", row.button}}) == true;
    })) << row.name;
    double weakest = 0;
    EXPECT_TRUE(eventually(
        [&] {
          weakest = weakest_side(ring_pixels(row.box), row.unfocused, row.box);
          return weakest >= 3;
        },
        5s))
        << row.name << ": the ring's weakest side stands out by " << weakest << ":1";
  }
}

}  // namespace
}  // namespace brindlemoor::testing
