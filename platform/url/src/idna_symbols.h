#pragma once

// Symbols, punctuation and number signs that UTS #46 keeps as valid code points (its "NV8"
// class: valid for UTS #46, not for IDNA2008) and that libidn2 refuses as IDNA2008 does: U+2020
// DAGGER, U+2603 SNOWMAN, emoji, Roman numerals and the like; also the compatibility forms that
// map to them (U+2011 NON-BREAKING HYPHEN to U+2010 HYPHEN, U+2103 DEGREE CELSIUS to "°c").
//
// Pure functions over Unicode data of libunistring; any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// True when NFKC leaves the code point as it is.
bool is_nfkc_stable(char32_t code_point);

// True for a code point that the UTS #46 mapping removes (soft hyphen, variation selectors and
// the other default ignorables; not the joiners, which non-transitional processing keeps).
bool is_ignorable(char32_t code_point);

// True for a non-ASCII symbol, punctuation mark, letter or other number, or enclosing mark that
// normalisation (NFKC) and lower-casing leave unchanged, other than the few that UTS #46
// disallows; and for the few letters that IDNA2008 disallows by name and UTS #46 keeps. UTS #46
// neither maps nor refuses such a code point.
bool is_valid_symbol(char32_t code_point);

struct SymbolPiece {
  std::u32string mapped;  // what UTS #46 maps the piece to
  std::size_t length;     // code points of the label that the piece covers
};

// The piece of `label` at `at` when it is a valid symbol, or a compatibility form of ASCII and
// valid symbols (NFKC, then lower case), that can be mapped on its own: either no combining mark
// after it composes with its mapping's last code point, or the marks compose with it into a valid
// symbol (U+2208 ELEMENT OF and U+0338 into U+2209). Nothing for every other code point.
std::optional<SymbolPiece> symbol_piece(std::u32string_view label, std::size_t at);

}  // namespace url::detail
