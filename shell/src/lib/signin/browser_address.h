#pragma once

// The address that the default browser opens for a sign-in hand-off: the sign-in start address
// with the listener's port and the hand-off's nonce added, so that the site knows where to call
// back and with what.
//
// Pure function of its arguments; any thread; it cannot fail.

#include <cstdint>
#include <string_view>

#include "platform/url/url.h"

namespace brindlemoor {

// A copy of `target` with the pairs "app_port" (decimal) and "app_nonce" appended to its query in
// form encoding: "?" added when it has no query, "&" only after a query text that is not empty.
// Existing pairs stay, those with the same keys included; the fragment stays at the end.
url::Url browser_address(const url::Url& target, std::uint16_t port, std::string_view nonce);

}  // namespace brindlemoor
