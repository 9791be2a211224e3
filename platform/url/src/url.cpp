// Url accessors and the parse entry point.

#include "platform/url/url.h"

#include "platform/url/src/parser.h"
#include "platform/url/src/url_builder.h"

namespace url {

std::string_view Url::scheme() const { return part(scheme_); }
std::string_view Url::username() const { return part(username_); }
std::string_view Url::password() const { return part(password_); }
// Host, query and fragment give nothing when their flag is off, even though their spans point at
// an empty place in the text.
std::optional<std::string_view> Url::host() const {
  if (!has_host_) return std::nullopt;
  return part(host_);
}
std::optional<std::uint16_t> Url::port() const { return port_; }
std::string_view Url::path() const { return part(path_); }
std::optional<std::string_view> Url::query() const {
  if (!has_query_) return std::nullopt;
  return part(query_);
}
std::optional<std::string_view> Url::fragment() const {
  if (!has_fragment_) return std::nullopt;
  return part(fragment_);
}

// A base Url goes back to a record through UrlBuilder::record, because the parser works on
// records. That record lives in `base` until the call returns, and every parse failure maps to the
// single ParseError::Failure.
base::Result<Url, ParseError> url_parse(std::string_view input, const Url* base_url) {
  std::optional<detail::UrlRecord> base;
  if (base_url != nullptr) base = UrlBuilder::record(*base_url);
  auto record = detail::basic_url_parse(input, base ? &*base : nullptr);
  if (!record) return base::unexpected(ParseError::Failure);
  return UrlBuilder::build(*record);
}

// Copies the host into an owned string, so the result does not refer into the Url's text the way
// host() does.
std::optional<std::string> url_host_text(const Url& url) {
  const auto host = url.host();
  if (!host) return std::nullopt;
  return std::string(*host);
}

std::optional<std::string_view> url_query(const Url& url) { return url.query(); }

std::string_view url_path(const Url& url) { return url.path(); }

}  // namespace url
