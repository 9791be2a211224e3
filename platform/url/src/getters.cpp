/*
 * Builds each getter's text from Url's stored components: url_host extends url_hostname with the
 * port, and the query and fragment gain their delimiter only when non-empty, so an empty one and
 * an absent one both give "".
 */
#include "platform/url/getters.h"

namespace url {

std::string url_protocol(const Url& url) { return std::string(url.scheme()) + ":"; }

std::string url_host(const Url& url) {
  std::string out = url_hostname(url);
  // The port is appended only when there is a host; host "a.test" with port 8080 gives
  // "a.test:8080".
  if (url.host() && url.port()) {
    out.push_back(':');
    out += std::to_string(*url.port());
  }
  return out;
}

std::string url_hostname(const Url& url) { return std::string(url.host().value_or("")); }

std::string url_port_text(const Url& url) {
  return url.port() ? std::to_string(*url.port()) : std::string();
}

std::string url_pathname(const Url& url) { return std::string(url.path()); }

namespace {

// The component behind its delimiter, or "" when it is absent or empty.
std::string with_delimiter(char delimiter, std::optional<std::string_view> component) {
  std::string out;
  if (!component || component->empty()) return out;
  out.reserve(component->size() + 1);
  out.push_back(delimiter);
  out.append(*component);
  return out;
}

}  // namespace

std::string url_search(const Url& url) { return with_delimiter('?', url.query()); }

std::string url_hash(const Url& url) { return with_delimiter('#', url.fragment()); }

}  // namespace url
