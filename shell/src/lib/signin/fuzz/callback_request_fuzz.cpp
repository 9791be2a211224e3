// Feeds arbitrary bytes, as one receive of the sign-in callback listener, to the request-line
// reading and the callback check. Nothing may crash, and whatever is accepted must be a token
// that can only put hexadecimal digits into the magic link.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/src/lib/signin/callback_request.h"
#include "shell/src/lib/signin/magic_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The listener reads at most one buffer of 4096 bytes.
  if (size > 4096) return 0;
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

  const auto target = brindlemoor::read_request_target(received);
  const brindlemoor::CallbackJudgement judgement =
      brindlemoor::judge_callback_request(received, kNonce);

  // A line that is not a GET request never gets a response.
  if (!target && judgement.verdict != brindlemoor::CallbackVerdict::Close) std::abort();
  if (judgement.verdict != brindlemoor::CallbackVerdict::Accepted) {
    if (!judgement.token.empty()) std::abort();
    return 0;
  }
  // An accepted callback names the callback path (the URL parser drops tabs and CRs, and does not
  // decode escapes in a path) and carries a token of 64 hexadecimal digits, which stands in the
  // magic link exactly as received.
  std::string written;
  for (char c : *target) {
    if (c != '\t' && c != '\r') written.push_back(c);
  }
  if (written.find("anmelden") == std::string::npos) std::abort();
  if (!brindlemoor::is_callback_token(judgement.token)) std::abort();
  const auto link = brindlemoor::magic_link("https://h", judgement.token);
  if (!link || link->href() != "https://h/magic.php?token=" + judgement.token + "&app=1") {
    std::abort();
  }
  return 0;
}
