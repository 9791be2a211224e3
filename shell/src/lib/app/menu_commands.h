#pragma once

// What the application menu's items do. Runs on the event-loop thread for every menu event;
// identifiers that name no command (the submenus', the predefined items') are ignored, and no
// outcome is reported anywhere.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/framework/menu.h"
#include "shell/src/updater/update_check.h"

namespace brindlemoor {

// `manual_check` is the body of the thread that the menu item "updates" starts.
void handle_menu_command(const fw::ApplicationHandle& app, const fw::MenuEvent& event,
                         const UpdateCheck& manual_check);

// The number after "inst-nr-": decimal digits (leading zeros allowed) after at most one leading
// "+", not empty, not a sign alone, within 64 bits unsigned. Nothing for anything else.
std::optional<std::uint64_t> parse_instance_number(std::string_view rest);

}  // namespace brindlemoor
