#pragma once

// Symbols and punctuation that UTS #46 keeps as valid code points (its "NV8" class: valid for
// UTS #46, not for IDNA2008) and that libidn2 refuses as IDNA2008 does: U+2020 DAGGER, U+2603
// SNOWMAN, emoji and the like.
//
// Pure functions over Unicode data of libunistring; any thread.

#include <string_view>

namespace url::detail {

// True for a non-ASCII symbol or punctuation mark that normalisation (NFKC) and lower-casing leave
// unchanged, other than the few that UTS #46 disallows (U+FFFC, U+FFFD and the ideographic
// description characters). UTS #46 neither maps nor refuses such a code point.
bool is_valid_symbol(char32_t code_point);

// True when the code point at `at` is a valid symbol that can stand alone: no combining mark after
// it composes with it (as U+2208 ELEMENT OF does with U+0338 into U+2209).
bool is_standalone_symbol(std::u32string_view label, std::size_t at);

}  // namespace url::detail
