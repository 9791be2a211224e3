// The application menu that setup installs: four submenus with their items, identifiers,
// captions, accelerators, separators and predefined items, in order.

#include "shell/src/lib/app/app_menu.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

using fw::MenuItem;
using fw::PredefinedItem;

// One entry as the model holds it; predefined items are named by kind, with the platform's
// untranslated caption, and their generated identifiers are not compared.
struct Entry {
  // When set, the entry is a predefined item of that kind and its id is not compared; when empty,
  // it is one of the program's own items.
  std::optional<PredefinedItem> predefined;
  std::string id;
  std::string caption;
  std::string accelerator;  // the text it was given; empty: none
};

// Builds an own item with an id, a caption and an optional accelerator text, where empty means
// none.
Entry own(std::string id, std::string caption, std::string accelerator = "") {
  return Entry{std::nullopt, std::move(id), std::move(caption), std::move(accelerator)};
}

// Predefined entries carry no id and no accelerator; separators also have an empty caption.
Entry predefined(PredefinedItem which, std::string caption) {
  return Entry{which, "", std::move(caption), ""};
}

struct Submenu {
  std::string caption;
  std::vector<Entry> entries;
};

// Lists the four submenus in order. "Instanzen" holds nine items built in the loop; for example, n
// = 3 gives id "inst-nr-3", caption "Instanz 3" and accelerator "CmdOrCtrl+3".
std::vector<Submenu> expected_menu() {
  std::vector<Entry> numbered;
  for (int n = 1; n <= 9; ++n) {
    std::string digit = std::to_string(n);
    numbered.push_back(own("inst-nr-" + digit, "Instanz " + digit, "CmdOrCtrl+" + digit));
  }
  return {
      {"Brindlemoor",
       {own("add-instance", "Instanz hinzuf\u00fcgen \u2026"),
        own("updates", "Nach Updates suchen \u2026"), predefined(PredefinedItem::Separator, ""),
        predefined(PredefinedItem::Quit, "&Quit")}},
      {"Instanzen", numbered},
      {"Ansicht",
       {own("zurueck", "Zur\u00fcck", "CmdOrCtrl+["),
        own("neu-laden", "Neu laden", "CmdOrCtrl+R")}},
      {"Bearbeiten",
       {predefined(PredefinedItem::Undo, "&Undo"), predefined(PredefinedItem::Redo, "&Redo"),
        predefined(PredefinedItem::Separator, ""), predefined(PredefinedItem::Cut, "Cu&t"),
        predefined(PredefinedItem::Copy, "&Copy"), predefined(PredefinedItem::Paste, "&Paste"),
        predefined(PredefinedItem::SelectAll, "Select &All")}},
  };
}

// Every item must be enabled and have no children. Predefined items are checked by kind and must
// have no accelerator. Own items are checked by id and accelerator text, where a missing
// accelerator counts as "".
void expect_entry(const MenuItem& item, const Entry& entry, const std::string& where) {
  EXPECT_TRUE(item.enabled) << where;
  EXPECT_TRUE(item.children.empty()) << where;
  EXPECT_EQ(item.caption, entry.caption) << where;
  if (entry.predefined) {
    EXPECT_EQ(item.kind, MenuItem::Kind::Predefined) << where;
    EXPECT_EQ(item.predefined, entry.predefined) << where;
    EXPECT_FALSE(item.accelerator) << where;
    return;
  }
  EXPECT_EQ(item.kind, MenuItem::Kind::Item) << where;
  EXPECT_EQ(item.id, entry.id) << where;
  std::string accelerator = item.accelerator ? item.accelerator->text : "";
  EXPECT_EQ(accelerator, entry.accelerator) << where;
}

TEST(AppMenu, setup_installs_four_submenus_with_their_items_in_order) {
  ShellApp shell;
  shell.start();

  std::optional<fw::Menu> menu = fw::app_menu(shell.handle());

  ASSERT_TRUE(menu);
  std::vector<Submenu> expected = expected_menu();
  // Both ASSERTs keep the indexing into expected and its entries below in range.
  ASSERT_EQ(menu->submenus.size(), expected.size());
  for (std::size_t s = 0; s < expected.size(); ++s) {
    const MenuItem& submenu = menu->submenus[s];
    EXPECT_EQ(submenu.kind, MenuItem::Kind::Submenu) << expected[s].caption;
    EXPECT_EQ(submenu.caption, expected[s].caption);
    EXPECT_TRUE(submenu.enabled) << expected[s].caption;
    ASSERT_EQ(submenu.children.size(), expected[s].entries.size()) << expected[s].caption;
    for (std::size_t i = 0; i < submenu.children.size(); ++i) {
      // Failures are labelled by submenu and position counted from 1; for example, "Ansicht #2" is
      // "neu-laden".
      expect_entry(submenu.children[i], expected[s].entries[i],
                   expected[s].caption + " #" + std::to_string(i + 1));
    }
  }
}

TEST(AppMenu, main_window_carries_the_application_menu_with_nine_instance_items_and_no_instance) {
  ShellApp shell;
  shell.start();

  auto window = shell.runtime().window("main");

  ASSERT_TRUE(window && window->menu);
  // The window's menu must carry the same id as the application menu.
  EXPECT_EQ(window->menu->id, fw::app_menu(shell.handle())->id);
  ASSERT_EQ(window->menu->submenus.size(), 4u);
  // Submenu index 1 is "Instanzen": it holds nine items even though no instance exists yet.
  EXPECT_EQ(window->menu->submenus[1].children.size(), 9u);
  EXPECT_TRUE(shell.view().instances.empty());
}

}  // namespace
}  // namespace brindlemoor::test_support
