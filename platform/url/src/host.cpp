// Host parsing (URL Standard, section 3.5).

#include "platform/url/src/host.h"

#include "platform/url/src/idna.h"
#include "platform/url/src/ip_address.h"
#include "platform/url/src/percent_encode.h"
#include "platform/url/src/utf8.h"

namespace url::detail {
namespace {

// NUL, tab, LF, CR, space, # / : < > ? @ [ \ ] ^ |
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// The forbidden host code points, the other C0 controls, "%" and DEL.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
  // 1. No forbidden host code point.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // 2.-3. (Validation errors only.) 4. Percent-encode what is not printable ASCII.
  std::string out;
  percent_encode_append(out, input, EncodeSet::C0Control);
  return out;
}

}  // namespace

std::optional<std::string> parse_host(std::string_view input, HostKind kind) {
  // 1. A bracketed IPv6 address.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    std::string out = "[";
    out += serialize_ipv6(*address);
    out.push_back(']');
    return out;
  }
  // 2. Hosts of non-special URLs stay opaque.
  if (kind == HostKind::Opaque) return parse_opaque_host(input);
  // 3.-4. Percent-decode, then read as UTF-8 (invalid bytes become U+FFFD).
  const std::string domain = utf8_make_valid(percent_decode(input));
  // 5.-6. Domain to ASCII.
  auto ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return std::nullopt;
  // 7. No forbidden domain code point.
  for (char c : *ascii_domain) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // 8. A domain that ends in a number must be an IPv4 address.
  if (ends_in_a_number(*ascii_domain)) {
    const auto address = parse_ipv4(*ascii_domain);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  // 9. Otherwise the domain itself.
  return ascii_domain;
}

}  // namespace url::detail
