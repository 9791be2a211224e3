#pragma once

// The updater's HTTP client on libcurl, which the first client made loads (curl_library.h): TLS
// with the system's certificate store, certificates and host names verified, redirects followed
// (at most 10, to the schemes the request allows), the facility's user agent on every request. A
// factory without libcurl makes no client (a Builder error).
//
// Every request ends with a result: within the request's own time limit at the latest; sooner
// when a connection attempt (name resolution and TLS handshake included) takes longer than
// 30 seconds, or when the transfer moves less than one byte per second for 60 seconds in a row.
// Each of these ends as a send error.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/updater/http_client.h"

namespace updater {

// The product token the facility sends as its user agent.
inline constexpr std::string_view kUserAgent = "brindlemoor-updater/1.0.0";

// When the client gives up on a silent peer.
struct TransferLimits {
  std::chrono::seconds connect{30};         // name resolution, TCP and TLS handshakes together
  long low_speed_bytes = 1;                 // a transfer slower than this many bytes per second …
  std::chrono::seconds low_speed_time{60};  // … for this long in a row is aborted

  friend bool operator==(const TransferLimits&, const TransferLimits&) = default;
};

struct CurlClientOptions {
  // Only for tests: a PEM file of certificates to trust instead of the system's store, so that a
  // test can talk to a local server with a certificate of its own. Not reachable from the
  // program's configuration.
  std::optional<std::string> ca_file_for_tests;
  // The program keeps these; tests shorten them to see a silent peer given up on.
  TransferLimits limits;
};

// A factory of curl clients; the error (a Builder error) when curl cannot make a handle.
HttpClientFactory curl_http_client_factory(CurlClientOptions options = {});

}  // namespace updater
