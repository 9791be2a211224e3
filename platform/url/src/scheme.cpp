/*
 * Tells which schemes are special, and gives their default ports, by fixed string comparisons.
 * is_special_scheme reuses default_port and adds only "file", which has no default port.
 * scheme_default_port exposes default_port in the public namespace.
 */
#include "platform/url/src/scheme.h"

#include "platform/url/url.h"

namespace url {
namespace detail {

bool is_special_scheme(std::string_view scheme) {
  return scheme == "file" || default_port(scheme).has_value();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

}  // namespace detail

std::optional<std::uint16_t> scheme_default_port(std::string_view scheme) {
  return detail::default_port(scheme);
}

}  // namespace url
