// Domain to ASCII where libidn2 alone would differ from UTS #46 with the URL Standard's settings:
// hyphens, lengths, symbols, and the rules that we check over whole labels.

#include "platform/url/src/idna.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace url::detail {
namespace {

// Builds the long labels: the text concatenated `times` times.
std::string repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct IdnaRow {
  const char* name;
  std::string domain;
  // The expected ASCII form of the whole domain, or nothing when domain_to_ascii must refuse it.
  std::optional<std::string> expected;  // nothing: refused
};

// In the long rows, the first repeated code point costs a few Punycode digits, and each later
// repeat adds a delta of 0, written as "a": 80 copies give "tda" and 79 "a".
const IdnaRow kRows[] = {
    // Accepted although libidn2 refuses them on its own.
    {"hyphen_between_right_to_left_letters", "\u064A-\u064A", "xn----yocb"},
    {"mark_after_hyphen", "a-\u0301", "xn--a--9tb"},
    {"digit_inside_right_to_left_label", "\u064A1\u064A", "xn--1-yocb"},
    {"long_label_without_ascii", repeat("\u00FC", 80), std::string("xn--tda").append(79, 'a')},
    {"long_right_to_left_label", repeat("\u0628", 70), std::string("xn--ngb").append(69, 'a')},
    {"symbol_mapped_to_valid_symbol", "a\u2011b", "xn--ab-v1t"},
    {"compatibility_symbol_with_letters", "\u2103", "xn--c-0ca"},
    {"symbol_composed_from_mark", "\u2208\u0338", "xn--k9g"},
    {"ignorable_between_symbol_and_mark", "\u2208\u00AD\u0338", "xn--k9g"},
    {"roman_numeral", "\u2182", "xn--p5g"},
    {"arabic_tatweel", "\u0640", "xn--chb"},
    // Accepted by libidn2 as well; the pieces must not break them.
    {"virama_before_zero_width_joiner", "\u0915\u094D\u200D", "xn--11b6iy14e"},
    {"zero_width_non_joiner_between_joining_letters", "\u0628\u200C\u0628", "xn--ngba799q"},
    {"hebrew_point", "\u05D0\u05B7", "xn--fdb3c"},
    {"fullwidth_xn_prefix", "\uFF58n--zca", "xn--zca"},
    {"upper_case_a_label", "XN--ZCA.de", "xn--zca.de"},
    {"ideographic_full_stop", "\u00E9\u3002com", "xn--9ca.com"},
    // Refused.
    {"zero_width_non_joiner_without_context", "a\u200Cb", std::nullopt},
    {"right_to_left_label_starting_with_digit", "1\u064A", std::nullopt},
    {"right_to_left_label_ending_with_hyphen", "\u064A-", std::nullopt},
    {"arabic_and_extended_arabic_digits", "\u0627\u06F1\u0661", std::nullopt},
    {"leading_combining_mark", "\u0301a", std::nullopt},
    {"leading_combining_mark_after_ignorable", "\u00AD\u0301a", std::nullopt},
    {"a_label_not_in_canonical_form", "xn--a-ecp.ru", std::nullopt},
    {"xn_prefix_before_non_ascii", "xn--\u00DF", std::nullopt},
    {"a_label_of_ascii_only", "xn--abc-", std::nullopt},
    {"disallowed_symbol", "a\u1806b", std::nullopt},
    {"replacement_character", "\uFFFD", std::nullopt},
    {"digit_with_full_stop", "\u2488", std::nullopt},
    {"empty_result", "\u00AD", std::nullopt},
};

// Compares optionals, so a refusal must give nothing and an acceptance must match the whole
// string; the row name identifies the failing row.
TEST(DomainToAscii, maps_and_validates_as_uts46_with_the_url_settings) {
  for (const auto& row : kRows) {
    EXPECT_EQ(domain_to_ascii(row.domain), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace url::detail
