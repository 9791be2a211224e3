#pragma once

// A window's menu bar drawn from the framework's menu model. Internal to the GTK runtime; runs on
// the event-loop thread.

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk {

// A new menu bar for the window: own items send their identifier to the host, predefined items act
// on the window's focused web view or ask the host to quit. Accelerators go on the window's
// accelerator group, so they fire while a web view has the keyboard focus.
GtkWidget* build_menu_bar(NativeWindow& window, const Menu& menu);

// The key and modifiers of an accelerator; nothing for a key GDK has no symbol for.
std::optional<std::pair<guint, GdkModifierType>> accelerator_key(const Accelerator& accelerator);

// A caption with "&" access keys written as GTK mnemonics ("Cu&t" → "Cu_t"; "&&" → "&";
// "_" → "__").
std::string mnemonic_caption(std::string_view caption);

}  // namespace fw::gtk
