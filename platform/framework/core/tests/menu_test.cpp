// The menu model, the application menu on windows, and menu events.

#include "platform/framework/menu.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

using headless::Operation;

// `small_menu` builds one submenu "Ansicht" holding a custom item and the predefined Quit item,
// and places it in a menu bar. It needs `handle()`, so call it only after `start`.
class MenuTest : public AppTest {
 protected:
  Menu small_menu() {
    auto item = build_menu_item(handle(), menu_item_builder("neu-laden", "Neu laden"));
    auto quit = standard_menu_item(handle(), PredefinedItem::Quit);
    SubmenuBuilder view = new_submenu("Ansicht");
    submenu_add_item(view, std::move(item).value());
    submenu_add_item(view, std::move(quit).value());
    auto submenu = build_submenu(handle(), std::move(view));
    auto menu = build_menu(handle(), menu_bar_items({std::move(submenu).value()}));
    return std::move(menu).value();
  }
};

TEST_F(MenuTest, predefined_items_carry_the_platforms_untranslated_captions) {
  start();
  struct Row {
    PredefinedItem which;
    const char* caption;
  };
  // Captions keep '&' before the mnemonic letter, and the separator has an empty caption. None of
  // these items has an accelerator.
  const Row rows[] = {
      {PredefinedItem::Undo, "&Undo"},
      {PredefinedItem::Redo, "&Redo"},
      {PredefinedItem::Separator, ""},
      {PredefinedItem::Cut, "Cu&t"},
      {PredefinedItem::Copy, "&Copy"},
      {PredefinedItem::Paste, "&Paste"},
      {PredefinedItem::SelectAll, "Select &All"},
      {PredefinedItem::Quit, "&Quit"},
  };
  std::set<std::string> ids;
  for (const Row& row : rows) {
    auto item = standard_menu_item(handle(), row.which);
    ASSERT_TRUE(item) << row.caption;
    EXPECT_EQ(item->caption, row.caption);
    EXPECT_EQ(item->kind, MenuItem::Kind::Predefined);
    EXPECT_EQ(item->predefined, row.which);
    EXPECT_FALSE(item->accelerator);
    ids.insert(item->id);
  }
  // Eight rows give eight identifiers, so each predefined item gets its own generated id.
  EXPECT_EQ(ids.size(), 8u) << "generated identifiers are distinct";
}

TEST_F(MenuTest, own_item_keeps_its_identifier_caption_and_accelerator) {
  start();
  MenuItemBuilder builder_of_item = menu_item_builder("inst-nr-3", "Instanz 3");
  // "CmdOrCtrl+3" is parsed into the ctrl flag plus the key "3", as the checks below show.
  set_item_accelerator(builder_of_item, "CmdOrCtrl+3");
  auto item = build_menu_item(handle(), std::move(builder_of_item));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "inst-nr-3");
  EXPECT_EQ(item->caption, "Instanz 3");
  ASSERT_TRUE(item->accelerator);
  EXPECT_TRUE(item->accelerator->ctrl);
  EXPECT_EQ(item->accelerator->key, "3");
  EXPECT_TRUE(item->enabled);
}

TEST_F(MenuTest, bad_accelerator_fails_before_the_runtime_sees_the_item) {
  start();
  MenuItemBuilder builder_of_item = menu_item_builder("zurueck", "Zurück");
  // A modifier with no key after the '+' fails validation.
  set_item_accelerator(builder_of_item, "CmdOrCtrl+");
  auto item = build_menu_item(handle(), std::move(builder_of_item));
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().kind, ErrorKind::InvalidMenu);
  // The runtime's log stays empty, so validation fails before any runtime call.
  EXPECT_TRUE(runtime->log().empty());
}

TEST_F(MenuTest, runtime_refusing_a_menu_object_fails_its_creation) {
  start();
  // Makes the runtime refuse to prepare menu objects. The refusal fails custom items, predefined
  // items and submenus alike.
  runtime->fail(Operation::PrepareMenu);
  auto item = build_menu_item(handle(), menu_item_builder("updates", "Nach Updates suchen …"));
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error().kind, ErrorKind::Refused);
  EXPECT_FALSE(standard_menu_item(handle(), PredefinedItem::Copy));
  EXPECT_FALSE(build_submenu(handle(), new_submenu("Bearbeiten")));
}

TEST_F(MenuTest, menu_bar_holds_submenus_only) {
  start();
  auto item = build_menu_item(handle(), menu_item_builder("a", "A"));
  // A plain item at the top level of a menu bar is rejected with InvalidMenu.
  auto menu = build_menu(handle(), menu_bar_items({std::move(item).value()}));
  ASSERT_FALSE(menu);
  EXPECT_EQ(menu.error().kind, ErrorKind::InvalidMenu);
}

TEST_F(MenuTest, application_menu_reaches_open_and_later_windows) {
  start();
  make_window("early");
  Menu menu = small_menu();
  // The result holds the menu that was set before. For the first menu that is empty.
  auto previous = set_app_menu(handle(), menu);
  ASSERT_TRUE(previous);
  EXPECT_FALSE(*previous);
  // A window made after the menu was set gets it as well as windows that already existed.
  make_window("late");
  for (const char* label : {"early", "late"}) {
    auto window = runtime->window(label);
    ASSERT_TRUE(window && window->menu) << label;
    EXPECT_EQ(window->menu->id, menu.id) << label;
    EXPECT_EQ(window->menu->submenus[0].caption, "Ansicht") << label;
  }
  // Replacing the menu returns the old one, and `app_menu` then reports the new one.
  auto replaced = set_app_menu(handle(), small_menu());
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_EQ((*replaced)->id, menu.id);
  EXPECT_NE(app_menu(handle())->id, menu.id);
}

TEST_F(MenuTest, menu_event_reaches_every_handler_with_the_items_identifier) {
  std::vector<std::string> seen;
  // Menu event handlers are added to `builder`, so they must come before `start`. They run in the
  // order they were added.
  add_menu_event_handler(builder, [&](const ApplicationHandle&, const MenuEvent& event) {
    seen.push_back("first " + event.id);
  });
  add_menu_event_handler(builder, [&](const ApplicationHandle&, const MenuEvent& event) {
    seen.push_back("second " + event.id);
  });
  start();
  runtime->menu_event("neu-laden");
  EXPECT_EQ(seen, (std::vector<std::string>{"first neu-laden", "second neu-laden"}));
}

TEST_F(MenuTest, quit_item_ends_the_application_with_code_zero) {
  start();
  // Simulates choosing the predefined Quit item. It sets exit code 0 and stops the loop.
  runtime->choose_quit_item();
  EXPECT_EQ(runtime->exit_code(), 0);
  EXPECT_FALSE(runtime->loop_running());
}

}  // namespace
}  // namespace fw::testing
