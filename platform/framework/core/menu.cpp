// The menu model: items, submenus, the menu bar and the application menu.

#include "platform/framework/menu.h"

#include <utility>

#include "platform/framework/core/app_core.h"

namespace fw {
namespace {

// The platform's own captions for these items, untranslated (a runtime shows them in the user's
// language).
std::string_view predefined_caption(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Undo:
      return "&Undo";
    case PredefinedItem::Redo:
      return "&Redo";
    case PredefinedItem::Separator:
      // A separator has no caption.
      return "";
    case PredefinedItem::Cut:
      return "Cu&t";
    case PredefinedItem::Copy:
      return "&Copy";
    case PredefinedItem::Paste:
      return "&Paste";
    case PredefinedItem::SelectAll:
      return "Select &All";
    case PredefinedItem::Quit:
      return "&Quit";
  }
  return "";
}

// Lets the runtime see the item before anyone holds it.
Result<MenuItem> prepared(const ApplicationHandle& app, MenuItem item) {
  auto core = detail::shared_core(app);
  // The runtime prepares the item on the loop thread; the caller receives the item only once it is
  // prepared, or else the runtime's error.
  return core->call_on_loop<MenuItem>([core, item = std::move(item)]() -> Result<MenuItem> {
    if (auto ready = core->runtime().prepare_menu(item); !ready) {
      return base::unexpected(ready.error());
    }
    return item;
  });
}

}  // namespace

MenuItemBuilder menu_item_builder(std::string id, std::string caption) {
  // A new item is enabled and has no accelerator.
  return MenuItemBuilder{std::move(id), std::move(caption), std::nullopt, true};
}

void set_item_accelerator(MenuItemBuilder& builder, std::string accelerator) {
  builder.accelerator = std::move(accelerator);
}

Result<MenuItem> build_menu_item(const ApplicationHandle& app, MenuItemBuilder&& item) {
  MenuItem built;
  built.kind = MenuItem::Kind::Item;
  built.id = std::move(item.id);
  built.caption = std::move(item.caption);
  built.enabled = item.enabled;
  if (item.accelerator) {
    // The accelerator text is parsed only here, so a bad one fails the build before the runtime
    // sees the item.
    auto accelerator = parse_accelerator(*item.accelerator);
    if (!accelerator) return base::unexpected(accelerator.error());
    built.accelerator = std::move(accelerator).value();
  }
  return prepared(app, std::move(built));
}

Result<MenuItem> standard_menu_item(const ApplicationHandle& app, PredefinedItem which) {
  MenuItem built;
  built.kind = MenuItem::Kind::Predefined;
  // Predefined items, submenus and menus take generated ids; plain items keep the id their caller
  // gave.
  built.id = app.core().next_menu_id();
  built.caption = std::string(predefined_caption(which));
  built.predefined = which;
  return prepared(app, std::move(built));
}

SubmenuBuilder new_submenu(std::string caption) { return SubmenuBuilder{std::move(caption), {}}; }

void submenu_add_item(SubmenuBuilder& builder, MenuItem item) {
  builder.items.push_back(std::move(item));
}

Result<MenuItem> build_submenu(const ApplicationHandle& app, SubmenuBuilder&& submenu) {
  MenuItem built;
  built.kind = MenuItem::Kind::Submenu;
  built.id = app.core().next_menu_id();
  built.caption = std::move(submenu.caption);
  built.children = std::move(submenu.items);
  return prepared(app, std::move(built));
}

std::vector<MenuItem> menu_bar_items(std::vector<MenuItem> submenus) { return submenus; }

Result<Menu> build_menu(const ApplicationHandle& app, std::vector<MenuItem> bar) {
  // The first entry that is not a submenu fails the whole bar, naming its id; an empty bar is
  // accepted.
  for (const MenuItem& entry : bar) {
    if (entry.kind != MenuItem::Kind::Submenu) {
      return base::unexpected(Error{ErrorKind::InvalidMenu,
                                    "the menu bar holds submenus only, not '" + entry.id + "'"});
    }
  }
  return Menu{app.core().next_menu_id(), std::move(bar)};
}

Result<std::optional<Menu>> set_app_menu(const ApplicationHandle& app, Menu menu) {
  auto core = detail::shared_core(app);
  using Previous = std::optional<Menu>;
  return core->call_on_loop<Previous>([core, menu = std::move(menu)]() -> Result<Previous> {
    // One shared copy is held by the registry and handed to every window.
    auto installed = std::make_shared<const Menu>(menu);
    std::shared_ptr<const Menu> before;
    std::vector<WindowId> windows;
    {
      auto registry = core->registry().lock_or_panic();
      // The swap and the list of window ids happen under one lock; the runtime is called after it
      // is released.
      before = std::exchange(registry->app_menu, installed);
      for (const auto& [id, window] : registry->windows) windows.push_back(id);
    }
    // Windows carry the application menu; the ones open already change theirs now.
    for (WindowId id : windows) (void)core->runtime().set_window_menu(id, installed);
    // The result is the menu that was replaced, or empty when none was installed.
    if (!before) return Previous();
    return Previous(*before);
  });
}

std::optional<Menu> app_menu(const ApplicationHandle& app) {
  // Read under the registry lock on the caller's thread, and returned as a copy.
  auto registry = app.core().registry().lock_or_panic();
  if (!registry->app_menu) return std::nullopt;
  return *registry->app_menu;
}

}  // namespace fw
