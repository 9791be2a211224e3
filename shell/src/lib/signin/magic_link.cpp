// The origin of a hand-off and the magic link built on it.

#include "shell/src/lib/signin/magic_link.h"

namespace brindlemoor {

std::string handoff_origin(const url::Url& address) {
  return url::url_origin(address).ascii_serialization();
}

std::optional<url::Url> magic_link(std::string_view origin, std::string_view token) {
  std::string text(origin);
  text += "/magic.php?token=";
  text += token;
  text += "&app=1";
  auto parsed = url::url_parse(text);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace brindlemoor
