/*
 * Turns an HttpError into the text the updater reports: the failure's kind and, where there is
 * one, the address concerned.
 */
#include "platform/updater/http_client.h"

namespace updater {

std::string http_error_text(const HttpError& error) {
  switch (error.kind) {
    case HttpError::Kind::Builder:
      // A Builder error alone may lack an address, when the client itself could not be made, so it
      // drops the " for url (…)" part.
      return error.url.empty() ? "builder error" : "builder error for url (" + error.url + ")";
    case HttpError::Kind::Send:
      return "error sending request for url (" + error.url + ")";
    case HttpError::Kind::Redirect:
      return "error following redirect for url (" + error.url + ")";
    case HttpError::Kind::InsecureRedirect:
      return "error following redirect for url (" + error.url + "): a redirect must stay on https";
    case HttpError::Kind::Body:
      return "request or response body error for url (" + error.url + ")";
    case HttpError::Kind::TooLarge:
      return "response body too large for url (" + error.url + ")";
  }
  // Reached only for a kind value outside the six named ones; it falls back to the Builder text.
  return "builder error";
}

}  // namespace updater
