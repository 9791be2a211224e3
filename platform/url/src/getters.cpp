#include "platform/url/getters.h"

namespace url {

std::string url_protocol(const Url& url) { return std::string(url.scheme()) + ":"; }

std::string url_host(const Url& url) {
  std::string out = url_hostname(url);
  if (url.host() && url.port()) out += ":" + std::to_string(*url.port());
  return out;
}

std::string url_hostname(const Url& url) { return std::string(url.host().value_or("")); }

std::string url_port_text(const Url& url) {
  return url.port() ? std::to_string(*url.port()) : std::string();
}

std::string url_pathname(const Url& url) { return std::string(url.path()); }

std::string url_search(const Url& url) {
  const auto query = url.query();
  return query && !query->empty() ? "?" + std::string(*query) : std::string();
}

std::string url_hash(const Url& url) {
  const auto fragment = url.fragment();
  return fragment && !fragment->empty() ? "#" + std::string(*fragment) : std::string();
}

}  // namespace url
