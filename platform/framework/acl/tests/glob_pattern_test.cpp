/*
 * Exercises compile_glob_pattern and GlobPattern::matches. One table of pattern and subject pairs
 * fixes whole-subject, case-sensitive matching with stars, question marks, bracket sets, multibyte
 * characters and stray bytes. A long near-miss subject keeps star backtracking bounded. A second
 * table lists malformed patterns, each with the error kind and byte offset it must produce.
 */
#include "platform/framework/acl/glob_pattern.h"

#include <string>

#include <gtest/gtest.h>

namespace fw::acl {
namespace {

// A pattern that fails to compile is reported with its text, so the bad row can be found.
GlobPattern compiled(const std::string& text) {
  auto pattern = compile_glob_pattern(text);
  if (!pattern) ADD_FAILURE() << "\"" << text << "\" does not compile";
  return std::move(pattern).value();
}

struct MatchCase {
  const char* name;
  const char* pattern;
  const char* subject;
  bool matches;
};

// The table fixes these rules. "?" and a set take one UTF-8 character, so "ä" (two bytes) counts
// as one. A byte such as \xFF that starts no valid sequence is one character on its own. "!" and
// "^" both negate a set. "]" right after the opening bracket and "-" at either end are members. A
// star inside brackets is literal, and a backslash escapes nothing.
const MatchCase kMatchCases[] = {
    {"plain_label_matches_itself", "rail", "rail", true},
    {"plain_label_differs_in_case", "rail", "Rail", false},
    {"plain_label_with_an_added_character", "rail", "rails", false},
    {"plain_label_with_a_leading_character", "rail", "xrail", false},
    {"plain_label_against_a_prefix", "rail", "rai", false},
    {"plain_label_against_empty", "rail", "", false},
    {"empty_pattern_matches_only_empty", "", "", true},
    {"empty_pattern_against_text", "", "a", false},
    {"star_alone_matches_empty", "*", "", true},
    {"star_alone_matches_anything", "*", "inst-3", true},
    {"star_suffix", "inst-*", "inst-12", true},
    {"star_suffix_matches_empty_rest", "inst-*", "inst-", true},
    {"star_suffix_wrong_case", "inst-*", "Inst-1", false},
    {"star_suffix_against_other_label", "inst-*", "rail", false},
    {"star_in_the_middle", "a*z", "abcz", true},
    {"star_in_the_middle_needs_the_end", "a*z", "abcza", false},
    {"star_backtracks_to_later_occurrence", "*ab", "aab", true},
    {"two_stars_with_literals", "*a*b*", "xxaxxbxx", true},
    {"two_stars_out_of_order", "*a*b*", "xxbxxaxx", false},
    {"repeated_stars_act_as_one", "a**b", "ab", true},
    {"question_takes_exactly_one", "ra?l", "rail", true},
    {"question_needs_a_character", "rail?", "rail", false},
    {"question_takes_only_one", "r?l", "rail", false},
    {"question_takes_a_multibyte_character", "r?il", "r\xC3\xA4il", true},
    {"set_member", "inst-[0-9]", "inst-7", true},
    {"set_nonmember", "inst-[0-9]", "inst-x", false},
    {"set_takes_one_character_only", "inst-[0-9]", "inst-10", false},
    {"set_of_letters", "[rR]ail", "Rail", true},
    {"set_is_case_sensitive", "[a-z]ail", "Rail", false},
    {"negated_set_with_bang", "[!r]ail", "mail", true},
    {"negated_set_with_bang_refuses_member", "[!r]ail", "rail", false},
    {"negated_set_with_caret", "[^r]ail", "rail", false},
    {"closing_bracket_first_is_a_member", "[]a]", "]", true},
    {"dash_last_is_a_member", "[a-]", "-", true},
    {"dash_first_is_a_member", "[-a]", "-", true},
    {"set_with_multibyte_range", "[\xC3\xA0-\xC3\xBF]", "\xC3\xA4", true},
    {"bracketed_star_is_literal", "[*]", "*", true},
    {"bracketed_star_refuses_other", "[*]", "a", false},
    {"backslash_is_literal", "a\\*", "a\\bc", true},
    {"stray_byte_matches_itself", "a\xFF", "a\xFF", true},
    {"stray_byte_is_one_character", "a?", "a\xFF", true},
    {"address_glob", "http://127.0.0.1:*/*", "http://127.0.0.1:8080/index.html", true},
    {"address_glob_other_host", "http://127.0.0.1:*/*", "http://127.0.0.2:8080/", false},
};

TEST(GlobPattern, matches_whole_label_by_table) {
  for (const MatchCase& row : kMatchCases) {
    EXPECT_EQ(compiled(row.pattern).matches(row.subject), row.matches) << "row " << row.name;
  }
}

// Twenty thousand "a" with no "b": a matcher that retried every split point for each of the eight
// stars would do work growing with a high power of the length, so the test expects both answers
// promptly.
TEST(GlobPattern, long_hostile_subject_is_matched_without_blowup) {
  // Nested stars over a long text that almost matches: backtracking must stay bounded.
  const std::string subject(20000, 'a');
  EXPECT_FALSE(compiled("*a*a*a*a*a*a*a*b").matches(subject));
  EXPECT_TRUE(compiled("*a*a*a*a*a*a*a*").matches(subject));
}

struct ErrorCase {
  const char* name;
  const char* pattern;
  PatternError error;
};

// The offset is the byte position of the bracket that opens the faulty set: "rail[ab" gives 4 and
// "a[z-a]" gives 1. "[]" and "[!]" stay open because a "]" right after the opening (or after the
// negation) is a member, not the closer.
const ErrorCase kErrorCases[] = {
    {"lone_open_bracket", "[", {PatternError::Kind::UnclosedSet, 0}},
    {"unclosed_set_after_text", "rail[ab", {PatternError::Kind::UnclosedSet, 4}},
    {"empty_brackets_leave_the_set_open", "[]", {PatternError::Kind::UnclosedSet, 0}},
    {"negated_empty_set_is_open", "[!]", {PatternError::Kind::UnclosedSet, 0}},
    {"reversed_range", "a[z-a]", {PatternError::Kind::ReversedRange, 1}},
    {"second_set_unclosed", "[a]b[c", {PatternError::Kind::UnclosedSet, 4}},
};

// describe() is printed only to make a wrong error readable.
TEST(GlobPattern, malformed_pattern_is_an_error_value_by_table) {
  for (const ErrorCase& row : kErrorCases) {
    auto pattern = compile_glob_pattern(row.pattern);
    ASSERT_FALSE(pattern) << "row " << row.name;
    EXPECT_EQ(pattern.error(), row.error)
        << "row " << row.name << ": " << describe(pattern.error());
  }
}

}  // namespace
}  // namespace fw::acl
