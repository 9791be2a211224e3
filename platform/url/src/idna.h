#pragma once

// Domain to ASCII (URL Standard, section 3.3): UTS #46 ToASCII with CheckHyphens=false,
// CheckBidi=true, CheckJoiners=true, UseSTD3ASCIIRules=false, Transitional_Processing=false and
// VerifyDnsLength=false, on top of libidn2.
//
// Pure function of its argument; any thread (libidn2 and libunistring keep no shared state).

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

// The ASCII form of `domain` (valid UTF-8, already percent-decoded); nothing when UTS #46 records
// an error or the result is empty. Forbidden domain code points are left to the caller.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace url::detail
