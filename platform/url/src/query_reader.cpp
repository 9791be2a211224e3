// application/x-www-form-urlencoded parsing (URL Standard, section 5.1).

#include "platform/url/src/percent_encode.h"
#include "platform/url/src/utf8.h"
#include "platform/url/url.h"

namespace url {
namespace {

// "+" as a space, then percent-decoding, then UTF-8 with U+FFFD for invalid bytes.
std::string decode_form_component(std::string_view text) {
  std::string spaced(text);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  return detail::utf8_make_valid(detail::percent_decode(spaced));
}

}  // namespace

std::optional<std::pair<std::string, std::string>> QueryPairReader::next() {
  while (!rest_.empty()) {
    // 1. Split at "&"; empty pieces are skipped.
    const std::size_t amp = rest_.find('&');
    const std::string_view piece = rest_.substr(0, amp);
    rest_ = amp == std::string_view::npos ? std::string_view() : rest_.substr(amp + 1);
    if (piece.empty()) continue;
    // 2. Name and value split at the first "="; without one the value is empty.
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
    // 3. Both decoded.
    return std::pair{decode_form_component(name), decode_form_component(value)};
  }
  return std::nullopt;
}

QueryPairReader read_query_pairs(std::string_view query) { return QueryPairReader(query); }

}  // namespace url
