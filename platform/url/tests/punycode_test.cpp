/*
 * Checks punycode_encode and punycode_decode against fixed samples in both directions, and checks
 * that punycode_decode refuses malformed input.
 */
#include "platform/url/src/punycode.h"

#include <gtest/gtest.h>

namespace url::detail {
namespace {

struct PunycodeRow {
  const char* name;
  std::u32string unicode;
  std::string encoded;
};

// Sample strings of RFC 3492, section 7.1, and the corner of a single non-basic code point.
const PunycodeRow kRows[] = {
    {"arabic_egyptian",
     U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631"
     U"\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"chinese_simplified", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
     "ihqwcrb4cv8a8dqg056pqjye"},
    {"mixed_japanese_with_basic_code_points", U"\u0033\u5E74\u0042\u7D44\u91D1\u516B\u5148\u751F",
     "3B-ww4c5e180e575a65lsy2b"},
    {"basic_code_points_only", U"-> $1.00 <-", "-> $1.00 <--"},
    {"sharp_s", U"\u00DF", "zca"},
};

TEST(Punycode, encodes_and_decodes_the_reference_samples) {
  for (const auto& row : kRows) {
    // The samples' digits are mixed case; the encoder writes lower case.
    std::string lower = row.encoded;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The prefix up to and including the last "-" keeps the sample's case, because the encoder
    // copies basic code points as they stand. "3B-ww4c..." keeps "3B-", and a row without "-"
    // gives npos + 1 = 0, an empty prefix.
    const std::string basic_prefix = row.encoded.substr(0, row.encoded.rfind('-') + 1);
    const auto encoded = punycode_encode(row.unicode);
    ASSERT_TRUE(encoded.has_value()) << row.name;
    EXPECT_EQ(*encoded, basic_prefix + lower.substr(basic_prefix.size())) << row.name;
    // Decoding uses the mixed-case sample, which decode_digit accepts because it reads upper- and
    // lower-case letters alike.
    EXPECT_EQ(punycode_decode(row.encoded), row.unicode) << row.name;
  }
}

TEST(Punycode, refuses_malformed_input) {
  const struct {
    const char* name;
    std::string_view input;
  } rows[] = {
      {"digit_outside_the_alphabet", "ls8h="},
      {"non_ascii_byte", "te\xC5\xA1la"},
      {"truncated_integer", "zc"},
      {"overflowing_integer", "99999999999999999999"},
  };
  for (const auto& row : rows) {
    // "zc" fails because both digits are at or above the threshold and the input ends. The
    // non-ASCII row is refused before any digit is read.
    EXPECT_FALSE(punycode_decode(row.input).has_value()) << row.name;
  }
}

}  // namespace
}  // namespace url::detail
