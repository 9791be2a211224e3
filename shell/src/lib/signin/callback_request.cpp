// Reading the browser's callback request line and checking the callback.

#include "shell/src/lib/signin/callback_request.h"

#include <algorithm>
#include <string>

#include "platform/url/url.h"

namespace brindlemoor {
namespace {

// The target is read as a path on the listener's own address.
constexpr std::string_view kTargetPrefix = "http://127.0.0.1";
constexpr std::string_view kCallbackPath = "/anmelden";
constexpr std::size_t kTokenLength = 64;

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::optional<std::string_view> read_request_target(std::string_view received) {
  // 1. The first line: up to the first LF, without it and without a CR right before it. Without
  //    an LF the whole text is the line, a CR at its end included.
  std::string_view line = received;
  if (const std::size_t lf = received.find('\n'); lf != std::string_view::npos) {
    line = received.substr(0, lf);
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  // 2. Only GET, in capitals and followed by one space.
  constexpr std::string_view kMethod = "GET ";
  if (!line.starts_with(kMethod)) return std::nullopt;
  // 3. The target ends at the next space (only a space: a tab belongs to it) or with the line.
  line.remove_prefix(kMethod.size());
  return line.substr(0, line.find(' '));
}

bool is_callback_token(std::string_view token) {
  return token.size() == kTokenLength && std::all_of(token.begin(), token.end(), is_hex_digit);
}

CallbackJudgement judge_callback_request(std::string_view received,
                                         std::string_view expected_nonce) {
  // 1. A request line that cannot be read gets no response.
  const std::optional<std::string_view> target = read_request_target(received);
  if (!target) return {};
  // 2. The target goes straight after the listener's address, whatever it starts with: ":1234/…"
  //    becomes a port, and one that does not parse gets no response.
  std::string text(kTargetPrefix);
  text += *target;
  const auto parsed = url::url_parse(text);
  if (!parsed) return {};
  // 3. Every other path is not found.
  if (url::url_path(*parsed) != kCallbackPath) return {CallbackVerdict::NotFound, {}};
  // 4. The last "token" and the last "nonce" count; other pairs are passed over.
  std::optional<std::string> token;
  std::optional<std::string> nonce;
  url::QueryPairReader pairs = url::read_query_pairs(url::url_query(*parsed).value_or(""));
  while (auto pair = pairs.next()) {
    if (pair->first == "token") {
      token = std::move(pair->second);
    } else if (pair->first == "nonce") {
      nonce = std::move(pair->second);
    }
  }
  // 5. The nonce first, byte for byte; then a token that can only ever be hexadecimal digits.
  if (!nonce || *nonce != expected_nonce) return {CallbackVerdict::NotFound, {}};
  if (!token || !is_callback_token(*token)) return {CallbackVerdict::NotFound, {}};
  return {CallbackVerdict::Accepted, std::move(*token)};
}

}  // namespace brindlemoor
