#pragma once

// The host parser (URL Standard, section 3.5) and host serialisation in one step: the result is
// the serialised host ("[v6]" for IPv6, dotted decimal for IPv4, an ASCII domain, or an opaque
// host).
//
// Pure function of its arguments; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

enum class HostKind {
  Domain,  // hosts of special URLs: domains, IPv4 and IPv6 addresses
  Opaque,  // hosts of other URLs: IPv6 addresses and opaque hosts
};

// The serialised host of `input` (bytes of valid UTF-8, still percent-encoded); nothing when it is
// no valid host. `input` may be empty only for HostKind::Opaque.
std::optional<std::string> parse_host(std::string_view input, HostKind kind);

}  // namespace url::detail
