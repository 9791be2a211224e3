#pragma once

// IPv4 and IPv6 host parsing and serialisation (URL Standard, sections 3.5 and 3.6).
//
// Pure functions of their arguments; any thread. Failure is an empty optional.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last dot-separated label (a trailing empty label ignored) is all decimal digits or
// an IPv4 number in any of its forms ("0x1f", "017"): such a domain must parse as IPv4 or fail.
bool ends_in_a_number(std::string_view domain);

// The IPv4 parser: one to four dot-separated numbers in decimal, octal ("0" prefix) or hexadecimal
// ("0x" prefix); the last may fill the remaining bytes.
std::optional<std::uint32_t> parse_ipv4(std::string_view text);
std::string serialize_ipv4(std::uint32_t address);

// The IPv6 parser for the text between "[" and "]", with "::" compression and a trailing IPv4 part.
std::optional<Ipv6Address> parse_ipv6(std::string_view text);
// Lower-case hexadecimal pieces with the first longest run of two or more zero pieces as "::";
// without brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace url::detail
