#pragma once

// The updater's HTTP client: one GET at a time, behind an interface so that tests answer requests
// themselves. The real client is curl_http_client.h.
//
// Threading: a client belongs to the thread that made it; make one per check or download.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"

namespace updater {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Which addresses a redirect may lead to.
enum class RedirectRule {
  WebSchemes,  // http and https
  HttpsOnly,   // https only; a redirect to anything else fails the request
};

struct HttpRequest {
  std::string url;  // an absolute http or https address (https only under RedirectRule::HttpsOnly)
  HttpHeaders headers;
  // The whole exchange, redirects included, ends within this time: an expired limit is a send
  // error, also when part of the body has come. Small by default (a manifest's); a package names
  // a larger one.
  std::chrono::milliseconds time_limit = std::chrono::minutes(2);
  // More body bytes than this make the answer a TooLarge error, before they are kept or handed on.
  std::size_t max_body_bytes = std::size_t{8} << 20;
  RedirectRule redirects = RedirectRule::WebSchemes;
  // Where the body of a successful status goes. Unset: it is kept whole in HttpResponse::body.
  // Set: each received piece is handed here in order, on the calling thread, and nothing is kept;
  // returning false ends the transfer as a Body error.
  std::function<bool(std::span<const std::uint8_t>)> body_sink;
};

struct HttpResponse {
  long status = 0;
  std::string url;   // where the response came from, after redirects
  std::string body;  // read only for a status 200 to 299 without a body sink; empty otherwise
};

struct HttpError {
  enum class Kind {
    Builder,           // the client could not be made, or the address is not one it can ask
    Send,              // name resolution, connection, TLS, a time limit, or a broken transfer
                       // before the body
    Redirect,          // the redirects could not be followed
    InsecureRedirect,  // a redirect left https where the request allows https only
    Body,              // the body of a successful status could not be read whole or handed on
    TooLarge,          // the body is longer than the request allows
  };
  Kind kind = Kind::Send;
  std::string url;  // the address concerned; empty when the client could not be made
};

// "builder error" (with " for url (…)" when there is an address), "error sending request for url
// (…)", "error following redirect for url (…)", "error following redirect for url (…): a
// redirect must stay on https", "request or response body error for url (…)", "response body too
// large for url (…)".
std::string http_error_text(const HttpError& error);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request, follows redirects, and returns the final response or the failure. Blocks
  // the calling thread; every call ends with a result (the client bounds its waits).
  [[nodiscard]] virtual base::Result<HttpResponse, HttpError> get(const HttpRequest& request) = 0;
};

// Makes a fresh client; the error is a Builder error.
using HttpClientFactory = std::function<base::Result<std::unique_ptr<HttpClient>, HttpError>()>;

}  // namespace updater
