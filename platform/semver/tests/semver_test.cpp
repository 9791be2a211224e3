/*
 * Checks parse_version and the two orderings with tables of rows: every valid text must give its
 * parts and print back unchanged, every invalid one must fail with a non-empty message, and every
 * ascending list must compare the same way in every pair. The helper parsed records a failure
 * without stopping the test, so one bad text still lets the rest of its list run. expect_ascending
 * compares every ordered pair of a row, each text with itself included, so equality, both
 * directions and the order across the whole row are checked together.
 */
#include "platform/semver/semver.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace semver {
namespace {

// Gives a default Version (0.0.0) after a non-fatal failure, so the comparison still runs and its
// mismatch is reported beside the parse failure.
Version parsed(std::string_view text) {
  auto version = parse_version(text);
  if (!version) ADD_FAILURE() << "\"" << text << "\" did not parse: " << version.error().message;
  return version.value_or(Version{});
}

TEST(ParseVersion, valid_texts_give_their_parts_and_print_back_unchanged) {
  struct Row {
    const char* name;
    const char* text;
    Version expected;
  };
  const Row rows[] = {
      {"plain", "0.4.4", {0, 4, 4, {}, {}}},
      {"zeros", "0.0.0", {0, 0, 0, {}, {}}},
      {"multi_digit", "10.20.300", {10, 20, 300, {}, {}}},
      {"largest_number", "18446744073709551615.0.1", {18446744073709551615u, 0, 1, {}, {}}},
      {"pre_release", "1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"pre_release_with_hyphens", "1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"pre_release_zero", "1.0.0-0", {1, 0, 0, {"0"}, {}}},
      {"pre_release_alnum_leading_zero", "1.0.0-0a.00a", {1, 0, 0, {"0a", "00a"}, {}}},
      {"build", "1.0.0+20130313144700", {1, 0, 0, {}, {"20130313144700"}}},
      {"build_leading_zeros", "1.0.0+001.0", {1, 0, 0, {}, {"001", "0"}}},
      {"build_with_hyphen", "1.0.0+exp.sha-5114f85", {1, 0, 0, {}, {"exp", "sha-5114f85"}}},
      {"both", "1.0.0-beta+exp.sha.5114f85", {1, 0, 0, {"beta"}, {"exp", "sha", "5114f85"}}},
      {"hyphen_after_plus_is_build", "1.2.3+a-b", {1, 2, 3, {}, {"a-b"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto version = parse_version(row.text);
    // ASSERT returns from the test body, so one failing row ends the remaining rows; the error
    // message is only read when parsing failed.
    ASSERT_TRUE(version) << version.error().message;
    EXPECT_EQ(*version, row.expected);
    // Printing back unchanged holds because every row text is already canonical; build identifiers
    // such as "001" are kept as text, so their leading zeros survive.
    EXPECT_EQ(version->to_string(), row.text);
  }
}

TEST(ParseVersion, invalid_texts_are_refused_with_a_message) {
  struct Row {
    const char* name;
    const char* text;
  };
  const Row rows[] = {
      {"empty", ""},
      {"two_numbers", "1.2"},
      {"four_numbers", "1.2.3.4"},
      {"v_prefix", "v1.2.3"},
      {"leading_blank", " 1.2.3"},
      {"trailing_blank", "1.2.3 "},
      {"leading_zero_major", "01.2.3"},
      {"leading_zero_patch", "1.2.03"},
      {"empty_minor", "1..3"},
      {"negative", "-1.2.3"},
      {"too_large", "18446744073709551616.0.0"},
      {"empty_pre_release", "1.2.3-"},
      {"empty_pre_release_identifier", "1.2.3-alpha..1"},
      {"trailing_dot_in_pre_release", "1.2.3-alpha."},
      {"leading_zero_numeric_pre_release", "1.2.3-01"},
      {"bad_pre_release_character", "1.2.3-al_pha"},
      {"empty_build", "1.2.3+"},
      {"empty_build_identifier", "1.2.3+a..b"},
      {"second_plus", "1.2.3+a+b"},
      {"empty_pre_release_before_build", "1.2.3-+b"},
      {"non_ascii", "1.2.3-\xc3\xa4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto version = parse_version(row.text);
    // The streamed to_string is only evaluated when the assertion fails, that is, when the text
    // did parse.
    ASSERT_FALSE(version) << "parsed as " << version->to_string();
    EXPECT_FALSE(version.error().message.empty());
  }
}

TEST(ParseVersion, an_embedded_nul_byte_is_refused) {
  // The sizes 6 and 8 include the NUL byte, so a parser that stopped at a terminator would see a
  // valid text and accept it.
  EXPECT_FALSE(parse_version(std::string_view("1.2.3\0", 6)));
  EXPECT_FALSE(parse_version(std::string_view("1.2.3-a\0", 8)));
}

// Each row holds versions in ascending order; every pair is compared both ways.
void expect_ascending(const std::vector<std::string>& texts,
                      std::strong_ordering (*compare)(const Version&, const Version&)) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < texts.size(); ++j) {
      // Comparing the row positions gives the expected ordering: positions 0 and 2 give less, 2
      // and 0 greater, equal positions equal.
      const auto expected = i <=> j;
      EXPECT_EQ(compare(parsed(texts[i]), parsed(texts[j])), expected)
          << texts[i] << " vs " << texts[j];
    }
  }
}

TEST(CompareVersions, precedence_follows_the_semantic_versioning_order) {
  struct Row {
    const char* name;
    std::vector<std::string> ascending;
  };
  // The last row holds pre-release numbers of 2^64 and more, which still must order by value, so
  // the comparison cannot rest on converting them to 64-bit numbers.
  const Row rows[] = {
      {"core_numbers", {"0.9.9", "1.0.0", "1.0.1", "1.1.0", "1.10.0", "2.0.0", "10.0.0"}},
      {"standard_example",
       {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
        "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0"}},
      {"numeric_below_alphanumeric", {"1.0.0-1", "1.0.0-99", "1.0.0--", "1.0.0-A", "1.0.0-a"}},
      {"numbers_beyond_64_bits",
       {"1.0.0-18446744073709551615", "1.0.0-18446744073709551616", "1.0.0-99999999999999999999"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_ascending(row.ascending, compare_precedence);
  }
}

TEST(CompareVersions, precedence_ignores_build_metadata) {
  EXPECT_EQ(compare_precedence(parsed("1.0.0+b"), parsed("1.0.0+a")), std::strong_ordering::equal);
  EXPECT_EQ(compare_precedence(parsed("1.0.0-rc+1"), parsed("1.0.0-rc")),
            std::strong_ordering::equal);
  // Build metadata never lifts a version: 1.0.0+z stays below 1.0.1 because patch 0 is below 1
  // before anything else is looked at.
  EXPECT_EQ(compare_precedence(parsed("1.0.0+z"), parsed("1.0.1")), std::strong_ordering::less);
}

TEST(CompareVersions, build_metadata_breaks_ties_of_equal_precedence) {
  struct Row {
    const char* name;
    std::vector<std::string> ascending;
  };
  // Traces of the rule: 7, 07 and 007 have the same value, so the longer text is greater; 99 sits
  // below "-" since an all-digit identifier is lower than any other; 1.0.0-rc+z sits below 1.0.0+0
  // because the pre-release already lowers its precedence before build metadata is consulted.
  const Row rows[] = {
      {"none_lowest", {"1.0.0", "1.0.0+0", "1.0.0+a"}},
      {"numeric_by_value", {"1.0.0+2", "1.0.0+10", "1.0.0+100"}},
      {"leading_zeros_disregarded_then_longer_greater", {"1.0.0+7", "1.0.0+07", "1.0.0+007"}},
      {"numeric_below_other", {"1.0.0+99", "1.0.0+-", "1.0.0+0a", "1.0.0+A", "1.0.0+a"}},
      {"left_to_right_then_more_identifiers", {"1.0.0+a", "1.0.0+a.1", "1.0.0+a.b", "1.0.0+b"}},
      {"precedence_first", {"1.0.0-rc+z", "1.0.0+0", "1.0.1+0"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    expect_ascending(row.ascending, compare_with_build);
  }
}

}  // namespace
}  // namespace semver
