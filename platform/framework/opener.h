#pragma once

// The opener facility: hands addresses to the system's default handler (the default browser).

#include <string_view>

#include "platform/framework/app.h"
#include "platform/url/url.h"

namespace fw {

// Whether open_url_in_browser hands the address on: only http, https, mailto and tel addresses.
// Pure; any thread.
bool is_openable_address(const url::Url& address);

// Opens the address without waiting. Only http, https, mailto and tel addresses are opened;
// anything else is dropped (ErrorKind::Refused) and nothing runs. A mail address goes without its
// fragment and without every field that names an attachment in any spelling, and is dropped
// (Refused) when its addressees hide a "?" or such a field (percent-encoded). Errors of the system
// handler are returned but not waited for. Any thread.
Result<void> open_url_in_browser(const OpenerState& state, std::string_view address);

// The opener plugin ("opener"), whose page script hands link clicks with a new-window target (or
// Ctrl/Shift) to the default browser in local pages.
Plugin opener_plugin();

}  // namespace fw
