#pragma once

// Menus: items with identifiers, captions and accelerators, submenus, predefined items, and the
// application menu bar that windows carry.
//
// A built menu is an immutable model; the runtime draws one menu bar per window from it. Building
// validates (an accelerator that does not parse is ErrorKind::InvalidMenu) and asks the runtime,
// which may refuse (ErrorKind::Refused). Activating an item sends a MenuEvent with its identifier
// to every menu-event handler on the event-loop thread; predefined items act by themselves.
//
// Threading: any thread; building waits for the event loop when called off it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/app.h"

namespace fw {

// Predefined items act on the focused web view (edit commands) or end the application (quit).
// Their captions are the platform's (GTK's) untranslated ones: "&Undo", "&Redo", "Cu&t", "&Copy",
// "&Paste", "Select &All", "&Quit" ("&" marks the access key); the GTK runtime shows them in the
// user's language, with the access keys of that translation.
enum class PredefinedItem { Undo, Redo, Separator, Cut, Copy, Paste, SelectAll, Quit };

// A key combination in the "CmdOrCtrl+R" syntax: modifiers joined by "+" ("CmdOrCtrl", "Ctrl",
// "Control", "Shift", "Alt", "Super"), then one key (a letter, a digit, "[", "]", F1…F24, …).
struct Accelerator {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  std::string key;   // as written, e.g. "R", "[", "1"
  std::string text;  // the accelerator text it was parsed from
};
[[nodiscard]] Result<Accelerator> parse_accelerator(std::string_view text);

struct MenuItem {
  enum class Kind { Item, Predefined, Submenu };
  Kind kind = Kind::Item;
  std::string id;       // own items: the given identifier; others: generated ("menu-7")
  std::string caption;  // predefined items: the platform's untranslated caption
  std::optional<Accelerator> accelerator;
  bool enabled = true;
  std::optional<PredefinedItem> predefined;
  std::vector<MenuItem> children;  // a submenu's items
};

struct Menu {
  std::string id;                  // generated
  std::vector<MenuItem> submenus;  // the menu bar, left to right
};

struct MenuEvent {
  std::string id;
};

struct MenuItemBuilder {
  std::string id;
  std::string caption;
  std::optional<std::string> accelerator;
  bool enabled = true;
};
MenuItemBuilder menu_item_builder(std::string id, std::string caption);
void set_item_accelerator(MenuItemBuilder& builder, std::string accelerator);
[[nodiscard]] Result<MenuItem> build_menu_item(const ApplicationHandle& app,
                                               MenuItemBuilder&& item);
[[nodiscard]] Result<MenuItem> standard_menu_item(const ApplicationHandle& app,
                                                  PredefinedItem which);

struct SubmenuBuilder {
  std::string caption;
  std::vector<MenuItem> items;
};
SubmenuBuilder new_submenu(std::string caption);
void submenu_add_item(SubmenuBuilder& builder, MenuItem item);
[[nodiscard]] Result<MenuItem> build_submenu(const ApplicationHandle& app,
                                             SubmenuBuilder&& submenu);

// The menu bar from submenus in order.
std::vector<MenuItem> menu_bar_items(std::vector<MenuItem> submenus);
[[nodiscard]] Result<Menu> build_menu(const ApplicationHandle& app, std::vector<MenuItem> bar);

// Installs the menu bar for the application: windows created afterwards without a menu of their
// own carry it. Returns the menu installed before, if any.
[[nodiscard]] Result<std::optional<Menu>> set_app_menu(const ApplicationHandle& app, Menu menu);
// The installed application menu (for tests and the runtimes).
std::optional<Menu> app_menu(const ApplicationHandle& app);

}  // namespace fw
