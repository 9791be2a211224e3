#pragma once

// The Bidi Rule for internationalised domain names (RFC 5893, section 2), for UTS #46 with
// CheckBidi.
//
// NOTE: RFC 5893 holds every label of a domain with a right-to-left label to the rule. We hold only
// the right-to-left labels (those with a character of class R, AL or AN) to it, as libidn2 does and
// as the URL conformance data wants: "1.\u064A" is a valid host although "1" starts with a digit.
//
// Pure functions over Unicode data of libunistring; any thread.

#include <string>
#include <string_view>

namespace url::detail {

// True for a code point of bidirectional class R, AL or AN.
bool is_right_to_left(char32_t code_point);

// True when the label (Unicode form) holds no right-to-left character, or satisfies the six
// conditions of the Bidi Rule.
bool satisfies_bidi_rule(std::u32string_view label);

}  // namespace url::detail
