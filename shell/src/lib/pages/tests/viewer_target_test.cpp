// The viewer marker: which addresses carry it, and the address a viewer window gets instead.

#include "shell/src/lib/pages/viewer_target.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Records a failure naming the address when it does not parse, before taking the value.
url::Url parse(std::string_view text) {
  auto parsed = url::url_parse(text);
  EXPECT_TRUE(parsed) << text;
  return std::move(parsed).value();
}

TEST(ViewerTarget, marked_addresses_lose_every_marker_pair_and_keep_the_rest_canonical) {
  struct Row {
    const char* name;
    const char* address;
    std::optional<std::string> target;  // nothing: not marked
  };
  // Worked cases: ?app_window=1&b=x%20y keeps only b, rewritten as b=x+y. The escapes %31 and
  // app%5Fwindow decode to the marker, so they still match. A bare flag gains "=", and empty
  // pieces between "&" vanish. An app_window=0 beside a =1 pair is dropped too. Alone, however,
  // =0, =true, =1+ (decoded to "1 ") or an upper-case key do not mark.
  const std::vector<Row> rows = {
      {"marker_alone_leaves_no_question_mark", "https://h.example/p?app_window=1",
       "https://h.example/p"},
      {"fragment_stays_after_kept_pair", "https://h.example/p?a=1&app_window=1#x",
       "https://h.example/p?a=1#x"},
      {"kept_space_comes_back_as_plus", "https://h.example/p?app_window=1&b=x%20y",
       "https://h.example/p?b=x+y"},
      {"other_marker_values_go_too", "https://h.example/p?app_window=1&app_window=0",
       "https://h.example/p"},
      {"marker_may_stand_last", "https://h.example/p?app_window=0&z=2&app_window=1",
       "https://h.example/p?z=2"},
      {"kept_pairs_keep_their_order", "https://h.example/p?z=1&app_window=1&a=2&z=3",
       "https://h.example/p?z=1&a=2&z=3"},
      {"percent_encoded_value_is_decoded", "https://h.example/p?app_window=%31",
       "https://h.example/p"},
      {"percent_encoded_key_is_decoded", "https://h.example/p?app%5Fwindow=1",
       "https://h.example/p"},
      {"pair_without_equals_gets_one", "https://h.example/p?flag&app_window=1",
       "https://h.example/p?flag="},
      {"empty_pieces_disappear_and_escapes_normalise", "https://h.example/p?&&a=%41&app_window=1&&",
       "https://h.example/p?a=A"},
      {"non_ascii_pair_is_encoded_again", "https://h.example/p?n=%C3%A4&app_window=1",
       "https://h.example/p?n=%C3%A4"},
      {"another_site_is_marked_as_well", "http://other.example:8080/x/?app_window=1",
       "http://other.example:8080/x/"},
      {"marker_and_fragment_only", "https://h.example/?app_window=1#top", "https://h.example/#top"},
      {"other_value_is_no_marker", "https://h.example/p?app_window=0", std::nullopt},
      {"true_is_no_marker", "https://h.example/p?app_window=true", std::nullopt},
      {"value_with_space_is_no_marker", "https://h.example/p?app_window=1+", std::nullopt},
      {"key_case_matters", "https://h.example/p?APP_WINDOW=1", std::nullopt},
      {"marker_in_fragment_only_is_none", "https://h.example/p#app_window=1", std::nullopt},
      {"no_query", "https://h.example/p", std::nullopt},
      {"empty_query", "https://h.example/p?", std::nullopt},
  };
  for (const Row& row : rows) {
    // Only the query is read, so a marker that stands in the fragment is not seen.
    std::optional<url::Url> target = viewer_target(parse(row.address));
    std::optional<std::string> text;
    // href is the whole serialised address, fragment included, so the comparison covers the
    // rewritten query and what stays around it.
    if (target) text = target->href();
    EXPECT_EQ(text, row.target) << row.name;
  }
}

TEST(ViewerTarget, kept_pair_reader_skips_every_marker_key_whatever_its_value) {
  // The reader yields decoded pairs. All three app_window keys are skipped, including the one
  // without "=", while the bare b yields an empty value and %20 becomes a space.
  auto reader = url::read_query_pairs("app_window=1&a=1&app_window=2&app_window&b&c=%20");
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(next_kept_query_pair(reader), (Pair{"a", "1"}));
  EXPECT_EQ(next_kept_query_pair(reader), (Pair{"b", ""}));
  EXPECT_EQ(next_kept_query_pair(reader), (Pair{"c", " "}));
  // Once the reader is exhausted, further calls keep returning nothing.
  EXPECT_EQ(next_kept_query_pair(reader), std::nullopt);
  EXPECT_EQ(next_kept_query_pair(reader), std::nullopt);
}

}  // namespace
}  // namespace brindlemoor
