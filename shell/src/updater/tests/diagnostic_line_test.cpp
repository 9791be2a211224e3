/*
 * Table tests for the two pure functions of the diagnostic line: the three outcome forms of
 * diagnostic_line with an endpoint left untouched, and, for quoted_text, the escape of each
 * character group, the characters that stay, and a byte that is not valid UTF-8.
 */
#include "shell/src/updater/diagnostic_line.h"

#include <string>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

TEST(DiagnosticLine, each_outcome_has_its_form) {
  updater::AvailableUpdate update;
  update.version = "0.4.5-beta.1";
  struct Row {
    const char* name;
    const char* endpoint;
    CheckOutcome outcome;
    const char* line;
  };
  // The last row shows the split: the endpoint's blanks and quotation marks pass unchanged, while
  // the error text's quotation marks get a backslash. An empty endpoint leaves just
  // "Update-Prüfung : ".
  const Row rows[] = {
      {"update", "https://brindlemoor.de/download/latest.json",
       std::optional<updater::AvailableUpdate>(update),
       "Update-Pr\u00fcfung https://brindlemoor.de/download/latest.json: "
       "Ok(Some(\"0.4.5-beta.1\"))\n"},
      {"no_update", "https://brindlemoor.de/download/latest.json",
       std::optional<updater::AvailableUpdate>(),
       "Update-Pr\u00fcfung https://brindlemoor.de/download/latest.json: Ok(None)\n"},
      {"error_with_empty_endpoint", "",
       base::unexpected(updater::UpdateError{"Updater does not have any endpoints set."}),
       "Update-Pr\u00fcfung : Err(\"Updater does not have any endpoints set.\")\n"},
      {"endpoint_unchanged_and_unescaped", " http://e.test/\"x\" ",
       base::unexpected(updater::UpdateError{"a \"quoted\" text"}),
       "Update-Pr\u00fcfung  http://e.test/\"x\" : Err(\"a \\\"quoted\\\" text\")\n"},
  };
  // row.name labels whichever row fails, since the loop runs all of them in one test.
  for (const Row& row : rows) {
    EXPECT_EQ(diagnostic_line(row.endpoint, row.outcome), row.line) << row.name;
  }
}

TEST(DiagnosticLine, quoted_text_escapes_what_cannot_be_printed) {
  struct Row {
    const char* name;
    std::string text;
    std::string quoted;
  };
  // The nul_tab_lf_cr text is built with an explicit length of 9 so that the NUL stays in it.
  // Literals are split before a following b or f because a hex escape would swallow those letters
  // as further digits.
  const Row rows[] = {
      {"plain", "Could not fetch", "\"Could not fetch\""},
      {"quotation_mark_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"apostrophe_stays", "it's", "\"it's\""},
      {"nul_tab_lf_cr", std::string("a\0b\tc\nd\re", 9), "\"a\\0b\\tc\\nd\\re\""},
      {"other_control", "\x07\x1b\x7f", "\"\\u{7}\\u{1b}\\u{7f}\""},
      {"c1_control", "\xc2\x85", "\"\\u{85}\""},
      {"format_characters", "\xc2\xad\xe2\x80\x8b\xef\xbb\xbf", "\"\\u{ad}\\u{200b}\\u{feff}\""},
      {"line_and_paragraph_separators", "\xe2\x80\xa8\xe2\x80\xa9", "\"\\u{2028}\\u{2029}\""},
      {"spaces_other_than_the_space",
       "a\xc2\xa0"
       "b\xe3\x80\x80",
       "\"a\\u{a0}b\\u{3000}\""},
      {"private_use", "\xee\x80\x80", "\"\\u{e000}\""},
      {"unassigned", "\xcd\xb8", "\"\\u{378}\""},
      {"letters_and_symbols_stay",
       "Pr\xc3\xbc"
       "fung \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"Pr\xc3\xbc"
       "fung \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"combining_mark_stays", "e\xcc\x81", "\"e\xcc\x81\""},
      {"invalid_utf8_as_replacement",
       "a\xff"
       "b",
       "\"a\xef\xbf\xbd"
       "b\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quoted_text(row.text), row.quoted) << row.name;
  }
}

}  // namespace
}  // namespace brindlemoor
