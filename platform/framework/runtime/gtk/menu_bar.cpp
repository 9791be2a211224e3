/*
 * Builds a window's GTK menu bar from the host's menu description, and turns the host's
 * accelerator and caption texts into GTK's forms. build_menu_bar walks the top-level submenus, and
 * build_item recurses through build_submenu for nested ones. Each item keeps its identity under
 * one object-data key, which its activate handler reads back. Own items report their id to the
 * host through call_host_void. Predefined items either ask the host to quit or run an editing
 * command on the focused web view. Every handler is connected with the NativeWindow's address as
 * its data.
 */
#include "platform/framework/runtime/gtk/menu_bar.h"

#include <cctype>

namespace fw::gtk {

namespace {

// The same key holds a copied string for own items and a packed PredefinedItem value for
// predefined ones; each handler reads it the way its builder stored it.
constexpr const char* kItemIdKey = "fw-menu-item-id";
// The message catalogue of GTK 3's own texts.
constexpr const char* kGtkTranslationDomain = "gtk30";

void on_own_item(GtkMenuItem* item, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  // Copied into a std::string first, so the lambda, which captures by reference, hands the host a
  // string this handler owns.
  std::string id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  window.runtime->call_host_void([&](RuntimeHost& host) { host.on_menu_event(id); });
}

// Only the six edit items map to an engine command; Quit, Separator and any other value give null,
// which on_predefined_item checks before executing anything.
const char* editing_command(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case PredefinedItem::Redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    case PredefinedItem::Cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case PredefinedItem::Copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case PredefinedItem::Paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case PredefinedItem::SelectAll:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    default:
      return nullptr;
  }
}

// The usual shortcut of a predefined item.
std::optional<std::pair<guint, GdkModifierType>> predefined_key(PredefinedItem which) {
  // Redo is Ctrl+Shift+Z and Quit is Ctrl+Q; separators and any other value get no shortcut.
  switch (which) {
    case PredefinedItem::Undo:
      return std::pair{guint{GDK_KEY_z}, GDK_CONTROL_MASK};
    case PredefinedItem::Redo:
      return std::pair{guint{GDK_KEY_z},
                       static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)};
    case PredefinedItem::Cut:
      return std::pair{guint{GDK_KEY_x}, GDK_CONTROL_MASK};
    case PredefinedItem::Copy:
      return std::pair{guint{GDK_KEY_c}, GDK_CONTROL_MASK};
    case PredefinedItem::Paste:
      return std::pair{guint{GDK_KEY_v}, GDK_CONTROL_MASK};
    case PredefinedItem::SelectAll:
      return std::pair{guint{GDK_KEY_a}, GDK_CONTROL_MASK};
    case PredefinedItem::Quit:
      return std::pair{guint{GDK_KEY_q}, GDK_CONTROL_MASK};
    default:
      return std::nullopt;
  }
}

void on_predefined_item(GtkMenuItem* item, gpointer data) {
  auto& window = *static_cast<NativeWindow*>(data);
  auto which =
      static_cast<PredefinedItem>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kItemIdKey)));
  // Quit is left to the host's decision rather than ending the loop here.
  if (which == PredefinedItem::Quit) {
    window.runtime->call_host_void([](RuntimeHost& host) { host.on_quit_requested(); });
    return;
  }
  // Edit commands act on the web view that has the keyboard focus in this window.
  GtkWidget* focus = gtk_window_get_focus(window.window);
  const char* command = editing_command(which);
  // Only a focused WebKit web view receives the command; when the focus is elsewhere or absent,
  // the item does nothing.
  if (focus != nullptr && WEBKIT_IS_WEB_VIEW(focus) && command != nullptr) {
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
  }
}

// GTK's own label for a predefined item, in the user's language: its message catalogue holds the
// stock labels ("_Quit", "_Undo", …, with their access keys) under this context. GTK binds its
// catalogue when it is initialised and takes the user's locale from the environment then.
std::string translated_caption(const MenuItem& item) {
  // Put into mnemonic form first, e.g. "&Quit" becomes "_Quit", to match the catalogue's keys; a
  // label the catalogue lacks comes back unchanged.
  std::string label = mnemonic_caption(item.caption);
  return g_dpgettext2(kGtkTranslationDomain, "Stock label", label.c_str());
}

void add_accelerator(NativeWindow& window, GtkWidget* item,
                     std::optional<std::pair<guint, GdkModifierType>> key) {
  // An item whose key could not be parsed is still shown, just without a shortcut.
  if (!key) return;
  gtk_widget_add_accelerator(item, "activate", window.accelerators, key->first, key->second,
                             GTK_ACCEL_VISIBLE);
}

GtkWidget* build_item(NativeWindow& window, const MenuItem& item);

GtkWidget* build_submenu(NativeWindow& window, const MenuItem& submenu) {
  GtkWidget* top = gtk_menu_item_new_with_mnemonic(mnemonic_caption(submenu.caption).c_str());
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), window.accelerators);
  for (const MenuItem& child : submenu.children) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(window, child));
  }
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
  // Disabling the top item greys out its whole submenu, while the children keep their own enabled
  // state.
  gtk_widget_set_sensitive(top, submenu.enabled);
  return top;
}

GtkWidget* build_item(NativeWindow& window, const MenuItem& item) {
  switch (item.kind) {
    case MenuItem::Kind::Submenu:
      return build_submenu(window, item);
    case MenuItem::Kind::Predefined: {
      // A predefined item with no value is built as a separator.
      PredefinedItem which = item.predefined.value_or(PredefinedItem::Separator);
      if (which == PredefinedItem::Separator) return gtk_separator_menu_item_new();
      GtkWidget* widget = gtk_menu_item_new_with_mnemonic(translated_caption(item).c_str());
      g_object_set_data(G_OBJECT(widget), kItemIdKey, GINT_TO_POINTER(static_cast<int>(which)));
      g_signal_connect(widget, "activate", G_CALLBACK(on_predefined_item), &window);
      add_accelerator(window, widget, predefined_key(which));
      return widget;
    }
    case MenuItem::Kind::Item:
      break;
  }
  GtkWidget* widget = gtk_menu_item_new_with_mnemonic(mnemonic_caption(item.caption).c_str());
  // The copied id is freed with g_free when the widget goes.
  g_object_set_data_full(G_OBJECT(widget), kItemIdKey, g_strdup(item.id.c_str()), g_free);
  g_signal_connect(widget, "activate", G_CALLBACK(on_own_item), &window);
  gtk_widget_set_sensitive(widget, item.enabled);
  if (item.accelerator) add_accelerator(window, widget, accelerator_key(*item.accelerator));
  return widget;
}

}  // namespace

GtkWidget* build_menu_bar(NativeWindow& window, const Menu& menu) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const MenuItem& submenu : menu.submenus) {
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), build_item(window, submenu));
  }
  return bar;
}

std::optional<std::pair<guint, GdkModifierType>> accelerator_key(const Accelerator& accelerator) {
  const std::string& key = accelerator.key;
  guint keyval = GDK_KEY_VoidSymbol;
  // A single printable ASCII character, e.g. "S", is lowercased to 's', whose keyval equals its
  // code point.
  if (key.size() == 1 && g_ascii_isprint(key[0])) {
    // Latin-1 key symbols are their code points; letters match in lower case.
    keyval = gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(key[0])));
  } else if (key.size() >= 2 && (key[0] == 'F' || key[0] == 'f') &&
             key.find_first_not_of("0123456789", 1) == std::string::npos && key.size() <= 3) {
    // The digit check and the length limit leave one or two digits here, so stoi cannot throw;
    // "F5" gives GDK_KEY_F1 + 4, while "F0" and "F25" fall outside 1 to 24 and give no key.
    int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24) keyval = GDK_KEY_F1 + static_cast<guint>(number - 1);
  } else {
    static const std::pair<const char*, guint> kNamed[] = {
        {"Space", GDK_KEY_space},
        {"Enter", GDK_KEY_Return},
        {"Return", GDK_KEY_Return},
        {"Tab", GDK_KEY_Tab},
        {"Escape", GDK_KEY_Escape},
        {"Esc", GDK_KEY_Escape},
        {"Backspace", GDK_KEY_BackSpace},
        {"Delete", GDK_KEY_Delete},
        {"Insert", GDK_KEY_Insert},
        {"Home", GDK_KEY_Home},
        {"End", GDK_KEY_End},
        {"PageUp", GDK_KEY_Page_Up},
        {"PageDown", GDK_KEY_Page_Down},
        {"Up", GDK_KEY_Up},
        {"Down", GDK_KEY_Down},
        {"Left", GDK_KEY_Left},
        {"Right", GDK_KEY_Right},
        {"Plus", GDK_KEY_plus},
    };
    // Matched without regard to case, so "pageup" and "PAGEUP" both work.
    for (const auto& [name, value] : kNamed) {
      if (g_ascii_strcasecmp(name, key.c_str()) == 0) keyval = value;
    }
  }
  // An unknown name leaves VoidSymbol, and the caller then adds no accelerator.
  if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return std::nullopt;
  int modifiers = 0;
  if (accelerator.ctrl) modifiers |= GDK_CONTROL_MASK;
  if (accelerator.shift) modifiers |= GDK_SHIFT_MASK;
  // GDK names the Alt key MOD1.
  if (accelerator.alt) modifiers |= GDK_MOD1_MASK;
  if (accelerator.super) modifiers |= GDK_SUPER_MASK;
  return std::pair{keyval, static_cast<GdkModifierType>(modifiers)};
}

// Turns '&' mnemonic marks into GTK's '_': "&File" becomes "_File", "&&" becomes a literal "&",
// and a literal '_' is doubled so that GTK shows it, e.g. "Save_As" becomes "Save__As".
std::string mnemonic_caption(std::string_view caption) {
  std::string result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (c == '&') {
      result += '_';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace fw::gtk
