// The program's one window and its menu bar, read from the window system's own widgets, and the
// menu's shortcuts next to a page that wants the same keys.

#include <X11/keysym.h>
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
  EXPECT_THAT(fw::gtk::testing::menu_captions(program(), "main"),
              Optional(ElementsAre("Brindlemoor", "Instanzen", "Ansicht", "Bearbeiten")));
}

// The predefined items (quit, and the edit commands) carry GTK's own captions in the user's
// language, with their access keys; the program's own items stay German whatever the language.
void expect_captions_of_predefined_items(const std::vector<std::string>& quit,
                                         const std::vector<std::string>& edit) {
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));
  std::vector<std::string> first = {"Instanz hinzuf\u00fcgen \u2026", "Nach Updates suchen \u2026",
                                    ""};
  first.insert(first.end(), quit.begin(), quit.end());
  EXPECT_THAT(fw::gtk::testing::menu_captions(program(), "main", {"Brindlemoor"}), Optional(first));
  EXPECT_THAT(fw::gtk::testing::menu_captions(program(), "main", {"Bearbeiten"}), Optional(edit));
  EXPECT_THAT(fw::gtk::testing::menu_captions(program(), "main", {"Ansicht"}),
              Optional(ElementsAre("Zur\u00fcck", "Neu laden")));
}

TEST_F(FirstStartInGerman, predefined_items_read_as_gtks_german_captions_with_access_keys) {
  expect_captions_of_predefined_items(
      {"_Beenden"}, {"_R\u00fcckg\u00e4ngig", "_Wiederholen", "", "_Ausschneiden", "_Kopieren",
                     "E_inf\u00fcgen", "A_lles markieren"});
}

TEST_F(FirstStartInC, predefined_items_read_as_gtks_untranslated_captions) {
  expect_captions_of_predefined_items(
      {"_Quit"}, {"_Undo", "_Redo", "", "Cu_t", "_Copy", "_Paste", "Select _All"});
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

// A web editor with an undo history of its own: it takes Ctrl+Z itself and leaves the other keys
// to the engine. Every key reaches the page before the menu could act on it.
TEST_F(StoredInstances, instance_page_sees_the_edit_shortcuts_before_the_menu) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_EQ(in_page(eins, R"(
    const notiz = document.createElement('textarea');
    notiz.id = 'notiz';
    document.body.append(notiz);
    window.tasten = [];
    notiz.addEventListener('keydown', (e) => {
      if (!e.ctrlKey || e.key === 'Control' || e.key === 'Shift') return;
      tasten.push((e.shiftKey ? 'Shift+' : '') + 'Ctrl+' + e.key);
      if (e.key === 'z') e.preventDefault();
    });
    return true;)"),
            true);
  ASSERT_TRUE(activate_main_window());
  ASSERT_TRUE(type_into_field(eins, "notiz", "ab"));
  auto field = [&] {
    return in_page(eins, R"(
      const notiz = document.getElementById('notiz');
      return [notiz.value, notiz.selectionStart, notiz.selectionEnd, tasten];)");
  };
  using nlohmann::json;

  // The page's own undo: the engine's undo does not run behind its back.
  fw::gtk::testing::type_ctrl_key(XK_z);
  ASSERT_TRUE(eventually([&] { return field()[3].size() == 1; })) << field().dump();
  fw::gtk::testing::type_ctrl_key(XK_a);
  ASSERT_TRUE(eventually([&] {
    return field() == json::parse(R"(["ab", 0, 2, ["Ctrl+z", "Ctrl+a"]])");
  })) << field().dump();
  fw::gtk::testing::type_ctrl_key(XK_c);
  fw::gtk::testing::type_ctrl_key(XK_x);
  ASSERT_TRUE(eventually([&] { return field()[0] == ""; })) << field().dump();
  fw::gtk::testing::type_ctrl_key(XK_v);
  fw::gtk::testing::type_ctrl_shift_key(XK_z);
  EXPECT_TRUE(eventually([&] {
    return field() ==
           json::parse(
               R"(["ab", 2, 2, ["Ctrl+z", "Ctrl+a", "Ctrl+c", "Ctrl+x", "Ctrl+v", "Shift+Ctrl+Z"]])");
  })) << field().dump();
}

}  // namespace
}  // namespace brindlemoor::testing
