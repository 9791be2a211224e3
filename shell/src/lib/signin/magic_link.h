#pragma once

// Where a completed sign-in lands: the site's magic-link page on the origin of the sign-in start
// address, carrying the token of the browser's callback.
//
// Pure functions of their arguments; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace brindlemoor {

// The ASCII serialisation of the address's origin: "null" for an opaque origin, otherwise scheme,
// "://", host and, only when it is not the scheme's default, ":" and the port.
std::string handoff_origin(const url::Url& address);

// origin + "/magic.php?token=" + token + "&app=1", parsed; nothing when that does not parse (the
// origin "null"). The caller passes a checked token (hexadecimal digits only), so nothing but the
// token's own digits reaches the query.
std::optional<url::Url> magic_link(std::string_view origin, std::string_view token);

}  // namespace brindlemoor
