#pragma once

// One piece of a label through libidn2: the UTS #46 mapping (non-transitional), NFC and the
// validity and CONTEXTJ checks, without the checks that libidn2 adds and the URL Standard turns
// off.
//
// A piece is what idna.cpp cuts a label into: an ASCII letter at most, at its start, then
// non-ASCII code points. Pure function; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The mapped and normalised piece; nothing when libidn2 refuses it.
std::optional<std::u32string> map_piece(std::u32string_view piece);

}  // namespace url::detail
