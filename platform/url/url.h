#pragma once

// The WHATWG URL Standard: parsing, serialisation, origins and the
// application/x-www-form-urlencoded reader and writer.
//
// Everything here is a pure function of its arguments: no I/O, no global state, any thread.
// A parse failure is a value (ParseError), never an exception or a crash, for any byte string.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/result.h"

namespace url {

enum class ParseError {
  Failure,  // the basic URL parser returned failure
};

// A parsed URL in its serialised components. Invariant: href() is the URL serializer's output for
// the components, and parsing href() again gives an equal Url.
class Url {
 public:
  // The serialised URL ("href").
  const std::string& href() const { return href_; }
  // Scheme in lower case, without ":".
  std::string_view scheme() const;
  std::string_view username() const;
  std::string_view password() const;
  // Serialised host: a domain in ASCII lower case, "[v6]" or dotted-decimal IPv4, an opaque host;
  // absent when the URL has no host. May be present and empty (for example "file:///").
  std::optional<std::string_view> host() const;
  // The stored port: absent when the input named none or named the scheme's default port.
  std::optional<std::uint16_t> port() const;
  // Serialised path (an opaque path for "cannot-be-a-base" URLs).
  std::string_view path() const;
  // Query without "?": absent when the URL has none, present and empty for a lone "?".
  std::optional<std::string_view> query() const;
  // Fragment without "#": absent vs. empty as for the query.
  std::optional<std::string_view> fragment() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  // The representation is the URL library's own; only the accessors above are its contract.
 private:
  friend class UrlBuilder;
  // A component's place in href_.
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  std::string_view part(Span span) const {
    return std::string_view(href_).substr(span.begin, span.end - span.begin);
  }

  std::string href_;
  Span scheme_;
  Span username_;
  Span password_;
  Span host_;
  Span path_;
  Span query_;
  Span fragment_;
  std::optional<std::uint16_t> port_;
  bool has_host_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool opaque_path_ = false;
};

// The basic URL parser with an optional base URL.
[[nodiscard]] base::Result<Url, ParseError> url_parse(std::string_view input,
                                                      const Url* base_url = nullptr);

// The URL's host as serialised text, or nothing.
std::optional<std::string> url_host_text(const Url& url);
// The query without "?", or nothing.
std::optional<std::string_view> url_query(const Url& url);
// The serialised path.
std::string_view url_path(const Url& url);

// 80 for http and ws, 443 for https and wss, 21 for ftp; nothing for any other scheme.
std::optional<std::uint16_t> scheme_default_port(std::string_view scheme);

// An origin: opaque, or a tuple of scheme, host and port.
struct Origin {
  bool opaque = true;
  std::string scheme;
  std::string host;                   // serialised host
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  // "null" for an opaque origin, else scheme "://" host [":" port].
  std::string ascii_serialization() const;
  friend bool operator==(const Origin&, const Origin&) = default;
};
Origin url_origin(const Url& url);

// application/x-www-form-urlencoded parsing of a query, pair by pair: split at "&", empty pieces
// skipped, split at the first "=", "+" read as a space, percent-decoded, invalid UTF-8 replaced by
// U+FFFD. Borrows the text.
class QueryPairReader {
 public:
  explicit QueryPairReader(std::string_view query) : rest_(query) {}
  std::optional<std::pair<std::string, std::string>> next();

 private:
  std::string_view rest_;
};
QueryPairReader read_query_pairs(std::string_view query);

// Percent-decoding (URL Standard, section 1.3): each "%" with two hexadecimal digits becomes that
// byte; anything else, a "%" without two digits included, stays. Bytes in, bytes out.
std::string percent_decode(std::string_view text);

// The application/x-www-form-urlencoded byte serializer: ASCII letters, digits and "*-._" stay,
// a space becomes "+", every other byte "%XX" with upper-case digits.
std::string form_urlencode(std::string_view text);

// A copy of the URL with its query replaced: nothing removes the query and its "?"; otherwise
// the text is the new query (percent-encoded by the query state's rules). Fragment kept.
Url replace_url_query(const Url& url, std::optional<std::string_view> query);

// A form-urlencoded writer over a URL's query. Appending to a URL without a query adds "?"; an
// "&" precedes a pair only when the query text before it is not empty. The fragment stays after
// the query. `finish` yields the edited URL.
class QueryPairWriter {
 public:
  explicit QueryPairWriter(Url url);
  QueryPairWriter& append(std::string_view key, std::string_view value);
  Url finish() &&;

 private:
  Url url_;
  std::string query_;  // the query text so far, already encoded
  bool has_query_;
};
QueryPairWriter edit_query_pairs(Url url);
void append_query_pair(QueryPairWriter& writer, std::string_view key, std::string_view value);

}  // namespace url
