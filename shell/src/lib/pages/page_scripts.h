#pragma once

// The two scripts that the shell adds to every instance page and viewer window, at the start of
// every document and in every frame, before the page's own scripts: the link-click script (a
// same-origin link with target "_blank" becomes a navigation marked with app_window=1) and the
// footer script (the application's version and platform appended to ".app-footer span").
//
// Threading: constants and pure functions; any thread.

#include <string>
#include <string_view>

#include "platform/framework/webview.h"

namespace brindlemoor {

// The platform name that the footer shows.
inline constexpr std::string_view kPlatformName = "Linux";

// The link-click script's text, the same for every web view.
std::string_view link_click_script();

// Appends the link-click script to the builder's start scripts.
void add_link_script(fw::WebviewBuilder& builder);

// The footer script with the platform name filled in (as a string literal of the script, so any
// text is safe there).
std::string footer_script(std::string_view platform);

}  // namespace brindlemoor
