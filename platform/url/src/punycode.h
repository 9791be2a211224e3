#pragma once

// Punycode (RFC 3492), the encoding of the part of an IDNA A-label after "xn--".
//
// Pure functions of their arguments; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The Punycode form of `label` (lower-case digits); nothing when a count would overflow.
std::optional<std::string> punycode_encode(std::u32string_view label);

// The code points that `encoded` stands for; nothing for a non-ASCII or malformed input, an
// overflow, or a result that would hold a surrogate, a value above U+10FFFF or a basic code point
// in the encoded part.
std::optional<std::u32string> punycode_decode(std::string_view encoded);

}  // namespace url::detail
