#pragma once

// UTF-8 decoding and encoding as the WHATWG Encoding Standard defines them (section 9.1.1, the
// UTF-8 decoder): every invalid or truncated sequence becomes one U+FFFD per maximal subpart, and a
// byte-order mark is kept as an ordinary character ("without BOM").
//
// Pure functions of their arguments; any thread.

#include <string>
#include <string_view>

namespace url::detail {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing above
// U+10FFFF).
bool utf8_is_valid(std::string_view bytes);

// The code points of `bytes`, invalid sequences replaced by U+FFFD.
std::u32string utf8_decode(std::string_view bytes);

// `bytes` re-encoded with invalid sequences replaced by U+FFFD; a copy when it is already valid.
std::string utf8_make_valid(std::string_view bytes);

// Appends the UTF-8 form of a scalar value.
void utf8_append(std::string& out, char32_t code_point);

std::string utf8_encode(std::u32string_view code_points);

}  // namespace url::detail
