#pragma once

// The updater's HTTP client: one GET at a time, behind an interface so that tests answer requests
// themselves. The real client is curl_http_client.h.
//
// Threading: a client belongs to the thread that made it; make one per check or download.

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

struct HttpRequest {
  std::string url;  // an absolute http or https address
  HttpHeaders headers;
  // More body bytes than this make the answer a body error; none: no limit.
  std::optional<std::size_t> max_body_bytes;
  // Called for each received piece of the body, on the calling thread.
  std::function<void(std::span<const std::uint8_t>)> on_chunk;
};

struct HttpResponse {
  long status = 0;
  std::string url;   // where the response came from, after redirects
  std::string body;  // read only for a status 200 to 299; empty otherwise
};

struct HttpError {
  enum class Kind {
    Builder,   // the client could not be made, or the address is not one it can ask
    Send,      // name resolution, connection, TLS, time-out, or a transfer broken before the body
    Redirect,  // the redirects could not be followed
    Body,      // the body of a successful status could not be read whole
  };
  Kind kind = Kind::Send;
  std::string url;  // the address concerned; empty when the client could not be made
};

// "builder error" (with " for url (…)" when there is an address), "error sending request for url
// (…)", "error following redirect for url (…)", "request or response body error for url (…)".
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
