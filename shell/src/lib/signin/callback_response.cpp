// The listener's responses.

#include "shell/src/lib/signin/callback_response.h"

namespace brindlemoor {
namespace {

// Writes the status line, the four header lines and the empty line, each ended by CR LF, then the
// body with nothing after it.
std::string http_response(std::string_view status, std::string_view body) {
  std::string out = "HTTP/1.1 ";
  out += status;
  out +=
      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
      "Connection: close\r\nContent-Length: ";
  // The body's size in bytes, not in letters, so a UTF-8 letter such as ß counts as two.
  out += std::to_string(body.size());
  out += "\r\n\r\n";
  out += body;
  return out;
}

}  // namespace

std::string confirmation_response() { return http_response("200 OK", kConfirmationPage); }

std::string not_found_response() { return http_response("404 Not Found", "Nicht gefunden"); }

}  // namespace brindlemoor
