#pragma once

// The framework's page API: the scripts every web view runs at document start, the command
// channel's address, and the placeholder of the page-command key.
//
// Threading: constants and pure functions; any thread.

#include <string>
#include <string_view>

namespace fw::detail {

// The path under app://localhost that page commands are posted to.
inline constexpr std::string_view kIpcPath = "/__shell__/ipc";

// Stands in the first page API script where the application's page-command key belongs.
inline constexpr std::string_view kPageCommandKeyPlaceholder = "@@PAGE_COMMAND_KEY@@";

// The script with every placeholder replaced by the key.
std::string fill_page_command_key(std::string script, std::string_view key);

// The page scripts of the dialog and opener plugins (alert and confirm; link clicks).
std::string_view dialog_plugin_script();
std::string_view opener_plugin_script();

}  // namespace fw::detail
