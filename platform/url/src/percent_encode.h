#pragma once

// Percent-encoding and -decoding (URL Standard, section 1.3 "Percent-encoded bytes").
//
// The encode sets nest: each one holds every byte of the one above it plus a few more. All work on
// bytes: callers pass valid UTF-8 where the standard speaks of code points, and every byte of a
// non-ASCII code point is in every set, so encoding byte by byte equals encoding code points.
//
// Pure functions of their arguments; any thread.

#include <string>
#include <string_view>

namespace url::detail {

enum class EncodeSet {
  C0Control,       // C0 controls and every byte above 0x7E
  Fragment,        // + space " < > `
  Query,           // C0Control + space " # < >
  SpecialQuery,    // Query + '
  Path,            // Query + ? ` { }
  Userinfo,        // Path + / : ; = @ [ \ ] ^ |
  Component,       // Userinfo + $ % & + ,
  FormUrlencoded,  // Component + ! ' ( ) ~
};

enum class SpaceAsPlus { No, Yes };

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `bytes` with every byte of `set` written as "%XX" (upper-case hexadecimal digits).
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set,
                           SpaceAsPlus space_as_plus = SpaceAsPlus::No);

// "%" followed by two upper-case hexadecimal digits.
void append_percent_byte(std::string& out, unsigned char byte);

// Replaces each "%XX" with hexadecimal digits by its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace url::detail
