#pragma once

// The application menu: "Brindlemoor", "Instanzen", "Ansicht", "Bearbeiten". The identifiers of
// its own items are the commands that handle_menu_command carries out.

#include "platform/framework/menu.h"

namespace brindlemoor {

// Builds the menu bar and installs it for the whole application. The first failure to create an
// item, a submenu or the bar, or to install it, is returned; nothing is installed then.
[[nodiscard]] fw::Result<void> install_app_menu(const fw::ApplicationHandle& app);

}  // namespace brindlemoor
