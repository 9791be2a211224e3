#pragma once

// The framework's page API: the scripts every web view runs at document start, the command
// channel's address, and the placeholders that the core fills in the first script.
//
// Threading: constants and pure functions; any thread.

#include <string>
#include <string_view>

namespace fw::detail {

// The path on the application's origin (app_origin.h) that page commands are posted to.
inline constexpr std::string_view kIpcPath = "/__shell__/ipc";

// Stand in the first page API script where the application's page-command key and the
// application's origin belong.
inline constexpr std::string_view kPageCommandKeyPlaceholder = "@@PAGE_COMMAND_KEY@@";
inline constexpr std::string_view kAppOriginPlaceholder = "@@APP_ORIGIN@@";

// The script with every placeholder replaced: the key's by the key, the origin's by the origin.
std::string fill_page_api_placeholders(std::string script, std::string_view key);

// The page scripts of the dialog and opener plugins (alert and confirm; link clicks).
std::string_view dialog_plugin_script();
std::string_view opener_plugin_script();

}  // namespace fw::detail
