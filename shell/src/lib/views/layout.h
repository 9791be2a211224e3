#pragma once

// The layout of the main window: the rail web view on the left, the active instance's web view
// beside it, every other instance web view hidden.
//
// Narrow mode: the rail is a strip at the left edge and the active instance's web view fills the
// rest (at least 100 wide). Full mode (the View's `expanded`, or no instances): the rail covers
// the whole window and every instance web view is hidden.
//
// The rail page is laid out for a strip 68 CSS pixels wide. The engine enlarges pages by the
// user's text size (large text: 1.25), so the strip is 68 logical units times that factor: the
// page then has its 68 CSS pixels at any text size, and the rail looks the same, only larger.
//
// While the rail page's popup is open (AppState's `popup_open`), the rail covers the whole window
// in either mode, in front of the instance web view. Its page then draws only the rail's strip
// and the popup and leaves the rest transparent, so that the popup reaches beyond the rail, the
// instance page stays in sight, and a click anywhere outside the popup reaches the rail page,
// which closes it.

#include <cstdint>
#include <string>

#include "platform/framework/app.h"
#include "platform/framework/webview.h"

namespace brindlemoor {

// The rail page's width in CSS pixels: the narrow rail's width at the standard text size.
inline constexpr double kRailWidth = 68;
// The rail page's background: the main window's own colour too, so that the window shows the rail
// in its colour from its first frame on, before the page has drawn.
inline constexpr std::uint32_t kRailBackground = 0x17191c;
inline constexpr double kLeastInstanceWidth = 100;
inline constexpr double kFallbackWidth = 1280;
inline constexpr double kFallbackHeight = 840;

// Places, shows and hides the web views of window "main" for the current View. Runs on the
// event-loop thread with no lock of AppState held; never fails (each failed step is skipped).
void layout_views(const fw::ApplicationHandle& app);

// The rail web view "rail" showing the given address, with the framework's defaults except for a
// transparent background (its page draws its own).
fw::WebviewBuilder rail_webview_builder(fw::WebviewUrl address);

// "inst-" followed by the instance id: the label of an instance's web view.
std::string instance_label(std::string_view id);

}  // namespace brindlemoor
