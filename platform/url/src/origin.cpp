// Origins (HTML Standard, section 7.1.1; URL Standard, section 4.7 "Origin").

#include "platform/url/url.h"

namespace url {

Origin url_origin(const Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme == "blob") {
    // A blob URL (we keep no blob URL store) has the origin of the http(s) URL in its path.
    const auto inner = url_parse(url.path());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return url_origin(*inner);
    }
    return Origin{};
  }
  if (scheme == "ftp" || scheme == "http" || scheme == "https" || scheme == "ws" ||
      scheme == "wss") {
    return Origin{false, std::string(scheme), std::string(url.host().value_or("")), url.port()};
  }
  // "file" and every other scheme: an opaque origin.
  return Origin{};
}

std::string Origin::ascii_serialization() const {
  if (opaque) return "null";
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out.push_back(':');
    out += std::to_string(*port);
  }
  return out;
}

}  // namespace url
