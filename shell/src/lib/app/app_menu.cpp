/*
 * Builds the application's menu bar from four submenus and installs it for the whole application.
 * item makes one own item, with an optional accelerator, and submenu gathers a list of item
 * results and stops at the first failed one. install_app_menu checks each result as soon as it has
 * it, so the bar is built and installed only after every piece has succeeded. The ids given to the
 * items are the strings that menu events later carry.
 */
#include "shell/src/lib/app/app_menu.h"

#include <string>
#include <vector>

namespace brindlemoor {
namespace {

using fw::PredefinedItem;

// The accelerator, when given, is set on the builder before the item is built; without one the
// item has no shortcut.
fw::Result<fw::MenuItem> item(const fw::ApplicationHandle& app, std::string id, std::string caption,
                              std::optional<std::string> accelerator = std::nullopt) {
  auto builder = fw::menu_item_builder(std::move(id), std::move(caption));
  if (accelerator) fw::set_item_accelerator(builder, std::move(*accelerator));
  return fw::build_menu_item(app, std::move(builder));
}

// Builds a submenu from its entries; the first entry that fails ends the submenu with its error.
fw::Result<fw::MenuItem> submenu(const fw::ApplicationHandle& app, std::string caption,
                                 std::vector<fw::Result<fw::MenuItem>> entries) {
  auto builder = fw::new_submenu(std::move(caption));
  for (auto& entry : entries) {
    // Entries after the failed one may already have been created; they are destroyed along with
    // the vector.
    if (!entry) return base::unexpected(std::move(entry).error());
    fw::submenu_add_item(builder, std::move(entry).value());
  }
  return fw::build_submenu(app, std::move(builder));
}

}  // namespace

fw::Result<void> install_app_menu(const fw::ApplicationHandle& app) {
  auto standard = [&](PredefinedItem which) { return fw::standard_menu_item(app, which); };

  // "Brindlemoor": the two own items are created first, then the submenu around them.
  auto add_instance = item(app, "add-instance", "Instanz hinzufügen \u2026");
  // These two are checked here, so a failure returns before the separator and the Quit item are
  // requested.
  if (!add_instance) return base::unexpected(std::move(add_instance).error());
  auto updates = item(app, "updates", "Nach Updates suchen \u2026");
  if (!updates) return base::unexpected(std::move(updates).error());
  std::vector<fw::Result<fw::MenuItem>> first;
  first.push_back(std::move(add_instance));
  first.push_back(std::move(updates));
  first.push_back(standard(PredefinedItem::Separator));
  first.push_back(standard(PredefinedItem::Quit));
  auto product = submenu(app, "Brindlemoor", std::move(first));
  if (!product) return base::unexpected(std::move(product).error());

  // "Instanzen": always nine items, whatever the number of instances.
  std::vector<fw::Result<fw::MenuItem>> numbered;
  // The ids run from inst-nr-1 to inst-nr-9 with accelerators CmdOrCtrl+1 to CmdOrCtrl+9. The loop
  // stops at the first failed item, which stays last in the vector, so submenu returns its error.
  for (int n = 1; n <= 9; ++n) {
    std::string digit = std::to_string(n);
    numbered.push_back(item(app, "inst-nr-" + digit, "Instanz " + digit, "CmdOrCtrl+" + digit));
    if (!numbered.back()) break;
  }
  auto instances = submenu(app, "Instanzen", std::move(numbered));
  if (!instances) return base::unexpected(std::move(instances).error());

  std::vector<fw::Result<fw::MenuItem>> view_items;
  // "CmdOrCtrl+[" is the back shortcut; ids zurueck and neu-laden are the strings that
  // handle_menu_command matches.
  view_items.push_back(item(app, "zurueck", "Zurück", "CmdOrCtrl+["));
  view_items.push_back(item(app, "neu-laden", "Neu laden", "CmdOrCtrl+R"));
  auto view = submenu(app, "Ansicht", std::move(view_items));
  if (!view) return base::unexpected(std::move(view).error());

  std::vector<fw::Result<fw::MenuItem>> edit_items;
  for (PredefinedItem which :
       {PredefinedItem::Undo, PredefinedItem::Redo, PredefinedItem::Separator, PredefinedItem::Cut,
        PredefinedItem::Copy, PredefinedItem::Paste, PredefinedItem::SelectAll}) {
    edit_items.push_back(standard(which));
  }
  auto edit = submenu(app, "Bearbeiten", std::move(edit_items));
  if (!edit) return base::unexpected(std::move(edit).error());

  // value() is taken only here, after each submenu result has been checked, so it is never taken
  // from an error.
  auto bar = fw::build_menu(
      app, fw::menu_bar_items({std::move(product).value(), std::move(instances).value(),
                               std::move(view).value(), std::move(edit).value()}));
  if (!bar) return base::unexpected(std::move(bar).error());
  // Installing is the last step, so any earlier return leaves no menu installed.
  auto installed = fw::set_app_menu(app, std::move(bar).value());
  if (!installed) return base::unexpected(std::move(installed).error());
  return {};
}

}  // namespace brindlemoor
