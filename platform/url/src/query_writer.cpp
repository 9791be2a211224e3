// application/x-www-form-urlencoded serialisation (URL Standard, section 5.2) and query editing.

#include "platform/url/src/percent_encode.h"
#include "platform/url/src/scheme.h"
#include "platform/url/src/url_builder.h"
#include "platform/url/src/utf8.h"
#include "platform/url/url.h"

namespace url {
namespace {

// The URL with its query set to text that is already in encoded form.
Url with_encoded_query(const Url& url, std::optional<std::string> query) {
  detail::UrlRecord record = UrlBuilder::record(url);
  record.query = std::move(query);
  return UrlBuilder::build(record);
}

}  // namespace

std::string form_urlencode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  detail::percent_encode_append(out, text, detail::EncodeSet::FormUrlencoded,
                                detail::SpaceAsPlus::Yes);
  return out;
}

Url replace_url_query(const Url& url, std::optional<std::string_view> query) {
  if (!query) return with_encoded_query(url, std::nullopt);
  // Encoded as the query state would: the URL stays what a new parse of its text gives.
  std::string encoded;
  detail::percent_encode_append(encoded, detail::utf8_make_valid(*query),
                                detail::is_special_scheme(url.scheme())
                                    ? detail::EncodeSet::SpecialQuery
                                    : detail::EncodeSet::Query);
  return with_encoded_query(url, std::move(encoded));
}

QueryPairWriter::QueryPairWriter(Url url)
    : url_(std::move(url)),
      query_(url_.query().value_or("")),
      has_query_(url_.query().has_value()) {}

QueryPairWriter& QueryPairWriter::append(std::string_view key, std::string_view value) {
  // "&" only between pairs: a query that is still empty gets none.
  if (!query_.empty()) query_.push_back('&');
  query_ += form_urlencode(key);
  query_.push_back('=');
  query_ += form_urlencode(value);
  has_query_ = true;
  return *this;
}

Url QueryPairWriter::finish() && {
  if (!has_query_) return std::move(url_);
  return with_encoded_query(url_, std::move(query_));
}

QueryPairWriter edit_query_pairs(Url url) { return QueryPairWriter(std::move(url)); }

void append_query_pair(QueryPairWriter& writer, std::string_view key, std::string_view value) {
  writer.append(key, value);
}

}  // namespace url
