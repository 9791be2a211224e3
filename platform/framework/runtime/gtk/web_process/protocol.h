#pragma once

// What the GTK runtime and its web-process extension agree on: the extension's file, the messages
// between a web view and its page, and the application's own addresses. Plain constants; no
// engine types, so both sides and their tests include it.

#include <cstddef>
#include <string_view>

namespace fw::gtk::web_process {

// The extension's file name inside its folder (the engine loads every module of that folder).
inline constexpr std::string_view kExtensionFile = "libfw-web-process.so";

// Every address of the application's own pages starts so.
inline constexpr std::string_view kLocalPrefix = "app://localhost/";

}  // namespace fw::gtk::web_process
