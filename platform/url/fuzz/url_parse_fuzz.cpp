// Feeds arbitrary bytes to the parser (alone and against a base), the query reader and the
// form-urlencoded writer. Beyond not crashing, it checks the Url invariant: the text of a parsed
// URL parses again to the same URL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/url.h"

namespace {

void check_stable(const url::Url& url) {
  const auto again = url::url_parse(url.href());
  if (!again || again->href() != url.href()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The first line may name a base for the rest.
  const std::size_t newline = bytes.find('\n');
  const std::string_view first = bytes.substr(0, newline);
  const std::string_view rest =
      newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);

  const auto alone = url::url_parse(bytes);
  if (alone) check_stable(*alone);

  static const auto kFixedBase = url::url_parse("https://user:pw@example.org:8080/a/b/c?q#f");
  const auto against_fixed = url::url_parse(bytes, &*kFixedBase);
  if (against_fixed) check_stable(*against_fixed);

  const auto base = url::url_parse(first);
  if (base) {
    const auto relative = url::url_parse(rest, &*base);
    if (relative) check_stable(*relative);
    (void)url::url_origin(*base).ascii_serialization();
  }

  auto reader = url::read_query_pairs(bytes);
  std::size_t pairs = 0;
  while (auto pair = reader.next()) {
    // Writing a pair back must give text that reads as the same pair.
    const std::string encoded =
        url::form_urlencode(pair->first).append("=").append(url::form_urlencode(pair->second));
    auto again = url::read_query_pairs(encoded).next();
    if (!again || *again != *pair) std::abort();
    if (++pairs > 64) break;
  }

  if (alone) {
    url::QueryPairWriter writer = url::edit_query_pairs(*alone);
    url::append_query_pair(writer, first, rest);
    const url::Url written = std::move(writer).finish();
    check_stable(written);
    check_stable(url::replace_url_query(*alone, std::nullopt));
    check_stable(url::replace_url_query(*alone, rest));
  }
  return 0;
}
