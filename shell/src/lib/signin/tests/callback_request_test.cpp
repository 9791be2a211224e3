// Judging the browser's callback request on the bytes of one receive, and the answers' bytes.

#include "shell/src/lib/signin/callback_request.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/signin/callback_response.h"

namespace brindlemoor {
namespace {

// Nonce of 32 lower-case hex digits; the judgement compares it exactly.
const std::string kNonce = "0123456789abcdef0123456789abcdef";
// Token of 64 hex digits in mixed case; both letter cases are accepted.
const std::string kToken = "00112233445566778899aabbccddeeffAABBCCDDEEFF00112233445566778899";

// Builds only the method and target, with no version or line end, which the judgement still
// accepts.
std::string callback(std::string_view query) { return "GET /anmelden?" + std::string(query); }

// Accepted carries the decoded token, NotFound is answered with a 404, and Close gets no answer;
// the token stays empty for any verdict but Accepted.
TEST(CallbackRequestTest, request_lines_are_judged_as_the_listener_answers_them) {
  struct Row {
    const char* name;
    std::string received;
    CallbackVerdict verdict;
    std::string token;  // for Accepted
  };
  const std::string query = "token=" + kToken + "&nonce=" + kNonce;
  const std::vector<Row> rows = {
      // The request line.
      {"full_request_with_headers",
       callback(query) + " HTTP/1.1\r\nHost: 127.0.0.1:4711\r\nAccept: */*\r\n\r\n",
       CallbackVerdict::Accepted, kToken},
      {"no_version_and_no_line_end", callback(query), CallbackVerdict::Accepted, kToken},
      {"line_ended_by_lf_alone", callback(query) + " HTTP/1.1\nHost: x\n\n",
       CallbackVerdict::Accepted, kToken},
      {"cr_without_lf_stays_in_the_target", callback(query) + "\r", CallbackVerdict::Accepted,
       kToken},
      {"only_the_first_line_counts", "GET /favicon.ico HTTP/1.1\r\n" + callback(query),
       CallbackVerdict::NotFound, ""},
      {"post_gets_no_response", "POST /anmelden?" + query + " HTTP/1.1\r\n", CallbackVerdict::Close,
       ""},
      {"lower_case_get_gets_no_response", "get /anmelden?" + query, CallbackVerdict::Close, ""},
      {"tab_after_get_gets_no_response", "GET\t/anmelden?" + query, CallbackVerdict::Close, ""},
      {"get_without_space_gets_no_response", "GET", CallbackVerdict::Close, ""},
      {"first_piece_before_get_is_complete", "GE", CallbackVerdict::Close, ""},
      {"empty_line_gets_no_response", "\r\nGET /anmelden?" + query, CallbackVerdict::Close, ""},
      {"nothing_gets_no_response", "", CallbackVerdict::Close, ""},
      {"first_piece_ending_in_the_path", "GET /anmel", CallbackVerdict::NotFound, ""},
      {"first_piece_ending_in_the_nonce", callback(query).substr(0, 120), CallbackVerdict::NotFound,
       ""},
      // Only a space ends the target: a tab and what follows stay in the nonce.
      {"tab_does_not_end_the_target", callback(query) + "\tHTTP/1.1", CallbackVerdict::NotFound,
       ""},
      // The target as an address on 127.0.0.1.
      {"empty_target_is_the_root", "GET  HTTP/1.1", CallbackVerdict::NotFound, ""},
      {"query_without_path_is_the_root", "GET ?" + query + " HTTP/1.1", CallbackVerdict::NotFound,
       ""},
      {"favicon_is_not_found", "GET /favicon.ico HTTP/1.1", CallbackVerdict::NotFound, ""},
      {"path_in_other_case_is_not_found", "GET /Anmelden?" + query, CallbackVerdict::NotFound, ""},
      {"path_with_trailing_slash_is_not_found", "GET /anmelden/?" + query,
       CallbackVerdict::NotFound, ""},
      {"target_with_a_port_is_valid", "GET :1234/anmelden?" + query + " HTTP/1.1",
       CallbackVerdict::Accepted, kToken},
      {"port_out_of_range_gets_no_response", "GET :99999/anmelden HTTP/1.1", CallbackVerdict::Close,
       ""},
      {"host_of_the_target_is_not_compared", "GET @other.example/anmelden?" + query,
       CallbackVerdict::Accepted, kToken},
      // The nonce.
      {"nonce_in_upper_case",
       callback("token=" + kToken + "&nonce=0123456789ABCDEF0123456789ABCDEF"),
       CallbackVerdict::NotFound, ""},
      {"nonce_one_character_short", callback("token=" + kToken + "&nonce=" + kNonce.substr(1)),
       CallbackVerdict::NotFound, ""},
      {"nonce_one_character_long", callback("token=" + kToken + "&nonce=" + kNonce + "0"),
       CallbackVerdict::NotFound, ""},
      {"nonce_missing", callback("token=" + kToken), CallbackVerdict::NotFound, ""},
      {"nonce_twice_right_one_last", callback("nonce=x&token=" + kToken + "&nonce=" + kNonce),
       CallbackVerdict::Accepted, kToken},
      {"nonce_twice_right_one_first", callback(query + "&nonce=x"), CallbackVerdict::NotFound, ""},
      {"nonce_percent_encoded", callback("token=" + kToken + "&nonce=%30" + kNonce.substr(1)),
       CallbackVerdict::Accepted, kToken},
      // The token.
      {"token_of_63_digits", callback("token=" + kToken.substr(1) + "&nonce=" + kNonce),
       CallbackVerdict::NotFound, ""},
      {"token_of_65_digits", callback("token=" + kToken + "0&nonce=" + kNonce),
       CallbackVerdict::NotFound, ""},
      {"token_with_a_g", callback("token=g" + kToken.substr(1) + "&nonce=" + kNonce),
       CallbackVerdict::NotFound, ""},
      {"token_missing", callback("nonce=" + kNonce), CallbackVerdict::NotFound, ""},
      {"token_twice_valid_one_first", callback(query + "&token=x"), CallbackVerdict::NotFound, ""},
      {"token_twice_valid_one_last", callback("token=x&" + query), CallbackVerdict::Accepted,
       kToken},
      {"token_percent_encoded_is_decoded",
       callback("token=%41" + kToken.substr(1) + "&nonce=" + kNonce), CallbackVerdict::Accepted,
       "A" + kToken.substr(1)},
      {"token_with_a_plus_is_a_space", callback("token=+" + kToken.substr(1) + "&nonce=" + kNonce),
       CallbackVerdict::NotFound, ""},
      {"other_pairs_are_passed_over",
       callback("a=1&token=" + kToken + "&b&nonce=" + kNonce + "&c=2"), CallbackVerdict::Accepted,
       kToken},
      // Bytes that are not UTF-8.
      {"invalid_utf8_in_another_pair", callback("x=\xff\xc3&" + query), CallbackVerdict::Accepted,
       kToken},
      {"invalid_utf8_in_the_token", callback("token=\xff" + kToken.substr(1) + "&nonce=" + kNonce),
       CallbackVerdict::NotFound, ""},
  };
  for (const Row& row : rows) {
    // Each row is judged against kNonce, as the listener does with its own nonce.
    const CallbackJudgement judgement = judge_callback_request(row.received, kNonce);
    EXPECT_EQ(judgement.verdict, row.verdict) << row.name;
    EXPECT_EQ(judgement.token, row.token) << row.name;
  }
}

// The target is everything after "GET " up to the next space or the end. One CR directly before an
// LF is removed, NUL bytes are kept, and any other method gives nullopt.
TEST(CallbackRequestTest, request_target_runs_from_get_to_the_next_space) {
  struct Row {
    const char* name;
    std::string received;
    std::optional<std::string> target;
  };
  const std::vector<Row> rows = {
      {"with_version", "GET /a?b HTTP/1.1\r\n", "/a?b"},
      {"without_version", "GET /a?b", "/a?b"},
      {"two_spaces", "GET  HTTP/1.1", ""},
      {"cr_kept_without_lf", "GET /a\r", "/a\r"},
      {"cr_removed_before_lf", "GET /a\r\n", "/a"},
      {"only_one_cr_removed", "GET /a\r\r\n", "/a\r"},
      {"nul_bytes_belong_to_the_target", std::string("GET /a\0b c", 10), std::string("/a\0b", 4)},
      {"not_get", "PUT /a", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<std::string_view> target = read_request_target(row.received);
    // The view is copied into a string so nullopt and contents compare in one expectation.
    EXPECT_EQ(target ? std::optional<std::string>(*target) : std::nullopt, row.target) << row.name;
  }
}

TEST(CallbackRequestTest, responses_carry_exact_headers_and_content_length) {
  // The page is 235 bytes; multi-byte UTF-8 characters count per byte. That is the Content-Length
  // the response must announce.
  EXPECT_EQ(kConfirmationPage.size(), 235u);
  EXPECT_EQ(confirmation_response(),
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\n"
            "Connection: close\r\n"
            "Content-Length: 235\r\n"
            "\r\n"
            "<!doctype html><meta charset=utf-8><title>Brindlemoor</title><body style=\"font:18px "
            "system-ui;max-width:30em;margin:15vh auto;padding:0 1em\"><h1>Angemeldet</h1><p>Du "
            "kannst dieses Fenster schlie\xc3\x9f"
            "en und zu Brindlemoor zur\xc3\xbc"
            "ckgehen.</p>");
  // "Nicht gefunden" is 14 bytes, matching its Content-Length header.
  EXPECT_EQ(not_found_response(),
            "HTTP/1.1 404 Not Found\r\n"
            "Content-Type: text/html; charset=utf-8\r\n"
            "Cache-Control: no-store\r\n"
            "Connection: close\r\n"
            "Content-Length: 14\r\n"
            "\r\n"
            "Nicht gefunden");
}

}  // namespace
}  // namespace brindlemoor
