#include "platform/url/src/url_builder.h"

#include <string>

namespace url {

Url UrlBuilder::build(const detail::UrlRecord& record) {
  Url url;
  std::string& href = url.href_;
  auto append = [&href](std::string_view text) -> Url::Span {
    const std::size_t begin = href.size();
    href += text;
    return {begin, href.size()};
  };

  // 1. The scheme and ":".
  url.scheme_ = append(record.scheme);
  href.push_back(':');
  if (record.host) {
    // 2. "//", the credentials when there are any, the host and the port.
    href += "//";
    url.username_ = append(record.username);
    url.password_ = {href.size(), href.size()};
    if (!record.username.empty() || !record.password.empty()) {
      if (!record.password.empty()) {
        href.push_back(':');
        url.password_ = append(record.password);
      }
      href.push_back('@');
    }
    url.has_host_ = true;
    url.host_ = append(*record.host);
    if (record.port) {
      href.push_back(':');
      href += std::to_string(*record.port);
    }
  } else {
    url.username_ = url.password_ = url.host_ = {href.size(), href.size()};
    // 3. Without a host, "/." keeps a path that starts with an empty segment from reading as a
    // host when the text is parsed again.
    if (!record.opaque_path && record.path.starts_with("//")) href += "/.";
  }
  url.port_ = record.port;
  // 4. The path.
  url.opaque_path_ = record.opaque_path;
  url.path_ = append(record.path);
  // 5.-6. The query and the fragment.
  url.query_ = url.fragment_ = {href.size(), href.size()};
  if (record.query) {
    href.push_back('?');
    url.has_query_ = true;
    url.query_ = append(*record.query);
  }
  url.fragment_ = {href.size(), href.size()};
  if (record.fragment) {
    href.push_back('#');
    url.has_fragment_ = true;
    url.fragment_ = append(*record.fragment);
  }
  return url;
}

detail::UrlRecord UrlBuilder::record(const Url& url) {
  detail::UrlRecord record;
  record.scheme = url.part(url.scheme_);
  record.username = url.part(url.username_);
  record.password = url.part(url.password_);
  if (url.has_host_) record.host = std::string(url.part(url.host_));
  record.port = url.port_;
  record.path = url.part(url.path_);
  record.opaque_path = url.opaque_path_;
  if (url.has_query_) record.query = std::string(url.part(url.query_));
  if (url.has_fragment_) record.fragment = std::string(url.part(url.fragment_));
  return record;
}

}  // namespace url
