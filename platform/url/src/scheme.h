#pragma once

// Special schemes (URL Standard, section 4.1): the six schemes whose URLs get hosts, "/"-paths and
// the backslash as a path separator.

#include <cstdint>
#include <optional>
#include <string_view>

namespace url::detail {

// "ftp", "file", "http", "https", "ws", "wss".
bool is_special_scheme(std::string_view scheme);

// 21, 80, 443, 80, 443 for ftp, http, https, ws, wss; nothing for every other scheme, "file" too.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace url::detail
