/*
 * Tests read_json_events, a streaming reader that hands each JSON token to a JsonHandler. It
 * reports whether the text was read whole or the handler stopped it, or where the text stops being
 * JSON. Recorder turns the tokens into one line of short symbols, so a whole event sequence
 * compares as a single string. Its stop_after count lets a test end the reading early.
 */
#include "shell/src/lib/instances/json_events.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// Writes the events as one line: { } [ ] null bool num, "text" for strings, k"text" for member
// names, and ? for a string that is no text.
class Recorder final : public JsonHandler {
 public:
  // stop_after counts tokens; the default of SIZE_MAX never stops a reading in practice.
  explicit Recorder(std::size_t stop_after = SIZE_MAX) : stop_after_(stop_after) {}

  bool on_token(const JsonToken& token) override {
    if (!line.empty()) line += ' ';
    switch (token.kind) {
      case JsonEvent::Null:
        line += "null";
        break;
      case JsonEvent::Boolean:
        line += "bool";
        break;
      case JsonEvent::Number:
        line += "num";
        break;
      case JsonEvent::String:
      case JsonEvent::Key:
        if (token.kind == JsonEvent::Key) line += 'k';
        // A null text marks a string whose escapes form no valid text, such as a lone surrogate;
        // it prints as ? so it is not mistaken for an empty string.
        line += token.text != nullptr ? '"' + *token.text + '"' : "?";
        break;
      case JsonEvent::StartObject:
        line += '{';
        break;
      case JsonEvent::EndObject:
        line += '}';
        break;
      case JsonEvent::StartArray:
        line += '[';
        break;
      case JsonEvent::EndArray:
        line += ']';
        break;
    }
    // Returning false on the stop_after-th token asks the reader to stop; with 2, only "[" and the
    // first number are recorded.
    return ++count_ < stop_after_;
  }

  std::string line;

 private:
  std::size_t count_ = 0;
  std::size_t stop_after_;
};

TEST(JsonEvents, every_valid_value_is_read_whole_table) {
  struct Row {
    const char* name;
    std::string text;
    std::string events;
  };
  // The rows show that numbers beyond double range or of 401 digits are still accepted, since a
  // token only says num. An escaped NUL stays inside the text, so that expected string is built
  // with an explicit length of 3.
  const std::vector<Row> rows = {
      {"nested_containers", R"({"a":[1,{"b":null}],"c":{}})",
       R"({ k"a" [ num { k"b" null } ] k"c" { } })"},
      {"literals", "[true,false,null]", "[ bool bool null ]"},
      {"number_forms", "[0,-0,12,-3.25,1e5,1E+5,2.5e-3]", "[ num num num num num num num ]"},
      {"number_beyond_double", "[1e400,-1e400]", "[ num num ]"},
      {"integer_of_401_digits", "[" + std::string(401, '9') + "]", "[ num ]"},
      {"escapes_decoded", R"(["\"\\\/\b\f\n\r\t"])", "[ \"\"\\/\b\f\n\r\t\" ]"},
      {"unicode_escape_and_pair", R"(["\u00e4\ud83d\ude00"])", "[ \"\xC3\xA4\xF0\x9F\x98\x80\" ]"},
      {"escaped_nul", R"(["a\u0000b"])", "[ \"" + std::string("a\0b", 3) + "\" ]"},
      {"lone_high_surrogate", R"(["\ud800"])", "[ ? ]"},
      {"lone_low_surrogate_as_name", R"({"\udc00":1})", "{ k? num }"},
      {"high_surrogate_before_other_escape", R"(["\ud800\u0041"])", "[ ? ]"},
      {"white_space_everywhere", " \t\r\n[ 1 , { \"a\" : 2 } ] \n", R"([ num { k"a" num } ])"},
      {"bare_scalar", "\"x\"", "\"x\""},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    auto read = read_json_events(row.text, recorder);
    ASSERT_TRUE(read.has_value()) << row.name << ": " << read.error().what;
    EXPECT_EQ(*read, JsonEnd::Complete) << row.name;
    EXPECT_EQ(recorder.line, row.events) << row.name;
  }
}

TEST(JsonEvents, text_that_is_no_json_is_a_syntax_error_at_its_place_table) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t offset;
  };
  // Each offset is the byte where the text stops being JSON. "[01]" fails at 2, the second digit,
  // and "[] []" at 3, where a second value starts. Empty text fails at 0 and blank text at 2, its
  // end.
  const std::vector<Row> rows = {
      {"empty", "", 0},
      {"white_space_only", "  ", 2},
      {"byte_order_mark", "\xEF\xBB\xBF[]", 0},
      {"not_utf8", "[\"\xFF\"]", 0},
      {"leading_zero", "[01]", 2},
      {"plus_sign", "[+1]", 1},
      {"fraction_without_digits", "[1.]", 3},
      {"exponent_without_digits", "[1e+]", 4},
      {"bare_minus", "[-]", 2},
      {"raw_control_character", "[\"a\tb\"]", 3},
      {"bad_escape", R"(["\x41"])", 2},
      {"short_unicode_escape", R"(["\u12"])", 4},
      {"unterminated_string", R"(["abc)", 5},
      {"trailing_comma", "[1,]", 3},
      {"missing_colon", R"({"a" 1})", 5},
      {"name_not_a_string", "{a:1}", 1},
      {"wrong_closer", "[1}", 2},
      {"second_value", "[] []", 3},
      {"unclosed", "[[]", 3},
      {"misspelt_literal", "[nul]", 1},
      {"comment", "[] // c", 3},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    auto read = read_json_events(row.text, recorder);
    ASSERT_FALSE(read.has_value()) << row.name;
    EXPECT_EQ(read.error().offset, row.offset) << row.name << ": " << read.error().what;
  }
}

// Stopping after the second token means the reader never reaches "oops", so the result is
// StoppedByHandler, not an error.
TEST(JsonEvents, handler_stops_the_reading_before_a_later_syntax_error) {
  Recorder recorder(2);
  auto read = read_json_events("[1, 2 oops", recorder);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, JsonEnd::StoppedByHandler);
  EXPECT_EQ(recorder.line, "[ num");
}

// 200000 levels of nesting would exhaust the call stack of a reader that recursed once per level;
// the reading must still end Complete.
TEST(JsonEvents, deep_nesting_needs_no_stack) {
  const std::string text = std::string(200000, '[') + std::string(200000, ']');
  Recorder recorder;
  auto read = read_json_events(text, recorder);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, JsonEnd::Complete);
}

}  // namespace
}  // namespace brindlemoor
