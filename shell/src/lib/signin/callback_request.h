#pragma once

// The request that the browser sends to a sign-in callback listener, judged on what one receive
// returned: only the request line is read. Its target, read as an address on 127.0.0.1, must have
// the path "/anmelden", the hand-off's nonce in "nonce" and 64 hexadecimal digits in "token".
//
// Pure functions of their arguments; any thread. Every byte string is judged; none is an error.

#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor {

// What the listener does with a connection.
enum class CallbackVerdict {
  Close,     // no readable GET request line, or a target that does not parse: no response
  NotFound,  // another path, or a callback without the right nonce and a well-formed token: 404
  Accepted,  // the valid callback: 200, then the magic link
};

struct CallbackJudgement {
  CallbackVerdict verdict = CallbackVerdict::Close;
  // Accepted only: the token as the browser sent it after form decoding (64 hexadecimal digits).
  std::string token;
};

// The target of a GET request: the first line of the received bytes (up to the first LF, without
// it and a CR directly before it; the whole text when there is no LF) must begin with "GET "; the
// target runs from there to the next space or the end of the line. Nothing otherwise. The view
// points into `received`.
std::optional<std::string_view> read_request_target(std::string_view received);

// True for exactly 64 bytes, each one of "0"-"9", "A"-"F", "a"-"f".
bool is_callback_token(std::string_view token);

// Judges the bytes of one receive against the hand-off's nonce (compared byte for byte, so letter
// case matters). When "token" or "nonce" stands more than once, the last one counts.
//
// NOTE: the bytes are read as they came. Invalid UTF-8 needs no replacement first: a replaced
// sequence never hides or makes an ASCII byte, so the line, "GET " and the target fall the same
// way, and the URL parser reads invalid sequences in the target as U+FFFD itself.
CallbackJudgement judge_callback_request(std::string_view received,
                                         std::string_view expected_nonce);

}  // namespace brindlemoor
