// The address the browser opens for a hand-off, and the nonce in it.

#include "shell/src/lib/signin/browser_address.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/signin/nonce.h"
#include "shell/src/lib/signin/tests/signin_app.h"

namespace brindlemoor {
namespace {

using test_support::parse_url;

// A fixed nonce of 32 lower-case hex digits lets each expected address below be written out in
// full.
constexpr std::string_view kNonce = "0123456789abcdef0123456789abcdef";

// Each row shows that app_port and app_nonce come after whatever query is already there. They are
// joined with '&', or follow a new '?' when there is no query, and any fragment moves to the very
// end. Existing pairs are neither removed, merged nor re-encoded.
TEST(BrowserAddressTest, port_and_nonce_follow_the_existing_query_and_precede_the_fragment) {
  struct Row {
    const char* name;
    const char* target;
    const char* expected;
  };
  // A bare '?' gets no extra '&', but a trailing '&' does: "?a=b&" becomes "?a=b&&app_port=…". The
  // app_port=1 row shows a second app_port is added rather than the first being replaced.
  const std::vector<Row> rows = {
      {"with_query", "https://h/api/auth/google/start.php?redirect=x",
       "https://h/api/auth/google/start.php?redirect=x&app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
      {"without_query", "https://h/api/auth/google/start.php",
       "https://h/api/auth/google/start.php?app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
      {"question_mark_alone", "https://h/api/auth/google/start.php?",
       "https://h/api/auth/google/start.php?app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
      {"fragment_stays_last", "https://h/api/auth/google/start.php#f",
       "https://h/api/auth/google/start.php?app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef#f"},
      {"query_and_fragment", "https://h/api/auth/google/start.php?a=b#f",
       "https://h/api/auth/google/start.php?a=b&app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef#f"},
      {"existing_app_port_pair_stays", "https://h/api/auth/google/start.php?app_port=1",
       "https://h/api/auth/google/start.php?app_port=1&app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
      {"trailing_ampersand_is_not_doubled_away", "https://h/api/auth/google/start.php?a=b&",
       "https://h/api/auth/google/start.php?a=b&&app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
      {"existing_query_kept_as_written", "https://h/api/auth/google/start.php?x=%20y+z",
       "https://h/api/auth/google/start.php?x=%20y+z&app_port=4711&app_nonce="
       "0123456789abcdef0123456789abcdef"},
  };
  for (const Row& row : rows) {
    // The row name is streamed into the failure message so a failing row can be identified.
    EXPECT_EQ(browser_address(parse_url(row.target), 4711, kNonce).href(), row.expected)
        << row.name;
  }
}

TEST(BrowserAddressTest, nonce_takes_the_lowest_byte_of_each_value_first_byte_first) {
  // Each value stands for one draw. Only its lowest byte counts, written as two hex digits in draw
  // order. For example, 0x1ff gives "ff", 0xabcd gives "cd", 0xffffff0f gives "0f" and 0x12345601
  // gives "01".
  const std::vector<std::uint32_t> values = {0x00, 0x1ff, 0xabcd,     0xffffff0f, 0x10, 0x7f,
                                             0x80, 0xfe,  0x12345601, 0x23,       0x45, 0x67,
                                             0x89, 0xab,  0xcd,       0xef};
  std::size_t next = 0;
  EXPECT_EQ(make_nonce([&] { return values.at(next++); }), "00ffcd0f107f80fe0123456789abcdef");
  // Exactly 16 draws make the 32 digits; a 17th call would have thrown from values.at.
  EXPECT_EQ(next, 16u);
}

// Uses make_nonce's own source of values; 64 draws are checked for length, alphabet and
// distinctness.
TEST(BrowserAddressTest, drawn_nonces_are_32_lower_case_hex_digits_and_differ) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string nonce = make_nonce();
    ASSERT_EQ(nonce.size(), 32u) << nonce;
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos) << nonce;
    seen.insert(nonce);
  }
  // Every one of the 64 nonces must be distinct; a repeat would mean the draws are not varying.
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace brindlemoor
