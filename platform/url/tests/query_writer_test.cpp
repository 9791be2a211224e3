// The form-urlencoded writer, query pair appending and query replacement.

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/url.h"

namespace url {
namespace {

Url parse(std::string_view text) {
  auto result = url_parse(text);
  if (!result) {
    ADD_FAILURE() << "does not parse: " << text;
    return Url{};
  }
  return *result;
}

// A URL that our functions return must be the one that its text parses to.
void expect_stable(const Url& url, const char* row) {
  const auto again = url_parse(url.href());
  ASSERT_TRUE(again.has_value()) << row;
  EXPECT_EQ(again->href(), url.href()) << row;
}

TEST(FormUrlencode, keeps_letters_digits_and_four_marks_and_encodes_every_other_byte) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view expected;
  } rows[] = {
      {"empty", "", ""},
      {"unreserved", "AZaz09*-._", "AZaz09*-._"},
      {"space_as_plus", "a b", "a+b"},
      {"plus_and_separators", "+&=?#", "%2B%26%3D%3F%23"},
      {"tilde_and_quotes", "~!'()", "%7E%21%27%28%29"},
      {"utf8_bytes_upper_case", "\xC3\xA9", "%C3%A9"},
      {"nul_and_controls", std::string_view("\0\n", 2), "%00%0A"},
      {"percent", "100%", "100%25"},
  };
  for (const auto& row : rows) EXPECT_EQ(form_urlencode(row.text), row.expected) << row.name;
}

TEST(QueryPairWriter, appends_pairs_with_question_mark_and_ampersands_only_where_due) {
  const struct {
    const char* name;
    std::string_view start;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::string_view expected;
  } rows[] = {
      {"no_query_gets_question_mark",
       "https://h/api/auth/google/start.php",
       {{"app_port", "41234"}, {"app_nonce", "0f"}},
       "https://h/api/auth/google/start.php?app_port=41234&app_nonce=0f"},
      {"existing_pairs_get_ampersand",
       "https://h/api/auth/google/start.php?redirect=x",
       {{"app_port", "41234"}, {"app_nonce", "0f"}},
       "https://h/api/auth/google/start.php?redirect=x&app_port=41234&app_nonce=0f"},
      {"empty_query_continues_without_ampersand",
       "https://h/api/auth/google/start.php?",
       {{"app_port", "41234"}},
       "https://h/api/auth/google/start.php?app_port=41234"},
      {"fragment_stays_last",
       "https://h/api/auth/google/start.php#f",
       {{"app_port", "41234"}, {"app_nonce", "0f"}},
       "https://h/api/auth/google/start.php?app_port=41234&app_nonce=0f#f"},
      {"same_key_is_kept_twice",
       "https://h/start.php?app_port=1",
       {{"app_port", "41234"}},
       "https://h/start.php?app_port=1&app_port=41234"},
      {"keys_and_values_are_form_encoded",
       "http://127.0.0.1:8080/p",
       {{"a b", "\xC3\xBC*~"}, {"", ""}},
       "http://127.0.0.1:8080/p?a+b=%C3%BC*%7E&="},
      {"opaque_path_url",
       "mailto:x@example.org",
       {{"subject", "Hi there"}},
       "mailto:x@example.org?subject=Hi+there"},
      {"nothing_appended_leaves_url_unchanged", "https://h/p#f", {}, "https://h/p#f"},
  };
  for (const auto& row : rows) {
    QueryPairWriter writer = edit_query_pairs(parse(row.start));
    for (const auto& [key, value] : row.pairs) append_query_pair(writer, key, value);
    const Url result = std::move(writer).finish();
    EXPECT_EQ(result.href(), row.expected) << row.name;
    expect_stable(result, row.name);
  }
}

TEST(ReplaceUrlQuery, nothing_removes_the_query_and_its_question_mark_and_keeps_the_rest) {
  const struct {
    const char* name;
    std::string_view start;
    std::string_view expected;
  } rows[] = {
      {"query_and_fragment", "https://u:p@h:8443/a/b?x=1&app_window=1#frag",
       "https://u:p@h:8443/a/b#frag"},
      {"empty_query", "https://h/p?", "https://h/p"},
      {"no_query", "https://h/p", "https://h/p"},
      {"opaque_path_with_space_before_query", "sc:a ?q", "sc:a%20"},
  };
  for (const auto& row : rows) {
    const Url result = replace_url_query(parse(row.start), std::nullopt);
    EXPECT_EQ(result.href(), row.expected) << row.name;
    EXPECT_FALSE(result.query().has_value()) << row.name;
    expect_stable(result, row.name);
  }
}

TEST(ReplaceUrlQuery, new_text_is_encoded_as_the_query_state_encodes_it) {
  const struct {
    const char* name;
    std::string_view start;
    std::string_view query;
    std::string_view expected;
  } rows[] = {
      {"special_encodes_apostrophe", "https://h/p?old#f", "a b'<#", "https://h/p?a%20b%27%3C%23#f"},
      {"non_special_keeps_apostrophe", "sc://h/p", "a b'", "sc://h/p?a%20b'"},
      {"empty_text_keeps_question_mark", "https://h/p?x", "", "https://h/p?"},
      {"non_ascii_as_utf8", "https://h/", "\xC3\xA9", "https://h/?%C3%A9"},
  };
  for (const auto& row : rows) {
    const Url result = replace_url_query(parse(row.start), row.query);
    EXPECT_EQ(result.href(), row.expected) << row.name;
    expect_stable(result, row.name);
  }
}

TEST(QueryPairWriter, rebuilding_kept_pairs_gives_their_canonical_form) {
  // Read the pairs, drop one key, remove the query and write the rest again: what the viewer
  // window routing does with its marker key.
  const Url start = parse("https://h/p?x=%20&app_window=1&&y&%41=b+c#f");
  std::vector<std::pair<std::string, std::string>> kept;
  auto reader = read_query_pairs(start.query().value_or(""));
  while (auto pair = reader.next()) {
    if (pair->first != "app_window") kept.push_back(std::move(*pair));
  }
  QueryPairWriter writer = edit_query_pairs(replace_url_query(start, std::nullopt));
  for (const auto& [key, value] : kept) append_query_pair(writer, key, value);
  EXPECT_EQ(std::move(writer).finish().href(), "https://h/p?x=+&y=&A=b+c#f");
}

}  // namespace
}  // namespace url
