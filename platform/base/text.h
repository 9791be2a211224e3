#pragma once

// Text helpers for UTF-8 strings that the user typed or that came from a file.
//
// The functions borrow their argument: a returned view points into it and lives as long as it.
// Pure functions, any thread. Invalid UTF-8 is no error here: a byte that does not start a valid
// sequence counts as one character of its own, and it is never white space.

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// True for the 25 characters with the Unicode property White_Space. The byte-order mark U+FEFF
// and the zero-width space U+200B are not among them.
[[nodiscard]] bool is_white_space(char32_t c);

// The text without White_Space characters at either end.
[[nodiscard]] std::string_view trim(std::string_view text);

// The text without the one UTF-8 byte-order mark (U+FEFF) at its very start, where an editor may
// have saved one; a mark anywhere else is kept.
[[nodiscard]] std::string_view without_byte_order_mark(std::string_view text);

// The first `count` characters (Unicode scalar values) of the text, or all of it when it holds
// fewer. A valid multi-byte sequence is never cut.
[[nodiscard]] std::string_view take_chars(std::string_view text, std::size_t count);

// True when the text is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// The text as well-formed UTF-8: each byte that starts no valid sequence becomes U+FFFD, the rest
// is copied.
[[nodiscard]] std::string to_valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (at most U+10FFFF; a surrogate is written as the
// three bytes it would have, which is no valid UTF-8).
void append_utf8(std::string& out, char32_t c);

// The text with the ASCII letters A–Z in lower case; every other byte as it was, whatever the
// locale (names of schemes, media types, fields and keys are compared this way).
[[nodiscard]] std::string ascii_lowered(std::string_view text);

}  // namespace base
