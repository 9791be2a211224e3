#pragma once

// What the GTK runtime and its web-process extension agree on: the extension's file, the messages
// between a web view and its page. Plain constants; no engine types, so both sides and their tests
// include it. The application's own origin is the framework's (app_origin.h).

#include <cstddef>
#include <string_view>

namespace fw::gtk::web_process {

// The extension's file name inside its folder (the engine loads every module of that folder).
inline constexpr std::string_view kExtensionFile = "libfw-web-process.so";

// The extension's initialization data is the most memory a web process may hold, in MiB (a
// uint32 GVariant); past it the process ends itself (memory_watch.h). Without it, no such watch.

// Routing a navigation when it is the top document's (see top_level_routes.h of the runtime):
// the web view asks the page to hold the navigation to an address (one string; the page answers
// once it holds it), and the page reports on the request of a held navigation: the address,
// whether it was the top document's, and the request's Referer and Sec-Fetch-Site headers (empty
// when it has none), which tell who started it ("(sbss)").
inline constexpr const char* kHoldRouteMessage = "fw-hold-route";
inline constexpr const char* kRoutedMessage = "fw-routed";
// What a held top document's request is turned into: an address that nothing serves, so that the
// navigation fails at once, before anything leaves the process, and the page stays.
inline constexpr std::string_view kRoutedAddress = "fw-routed:top-document";
// The most navigations either side holds for one page; beyond it the oldest goes.
inline constexpr std::size_t kRouteLimit = 256;

}  // namespace fw::gtk::web_process
