/*
 * Checks the exact text that write_store_text makes from a Store: two spaces of indentation per
 * level, one field per line, "instances" before "active", a comma after every instance but the
 * last, "[]" for no instances and no line feed after the closing brace. A table then puts each
 * escape case into every string field at once and reads the text back with read_store_text, so
 * writer and reader must agree on each case.
 */
#include "shell/src/lib/instances/store_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/instances/store_reader.h"

namespace brindlemoor {
namespace {

TEST(StoreWriter, empty_store_is_four_lines_without_final_line_feed) {
  EXPECT_EQ(write_store_text(Store{}),
            "{\n"
            "  \"instances\": [],\n"
            "  \"active\": \"\"\n"
            "}");
}

TEST(StoreWriter, one_instance_is_ten_lines) {
  const Store store{{{"i0000abcd", "Beispiel", "https://example.org/"}}, "i0000abcd"};
  EXPECT_EQ(write_store_text(store),
            "{\n"
            "  \"instances\": [\n"
            "    {\n"
            "      \"id\": \"i0000abcd\",\n"
            "      \"name\": \"Beispiel\",\n"
            "      \"address\": \"https://example.org/\"\n"
            "    }\n"
            "  ],\n"
            "  \"active\": \"i0000abcd\"\n"
            "}");
}

TEST(StoreWriter, two_instances_are_fifteen_lines) {
  const Store store{{{"a", "A", "https://a.example/"}, {"b", "B", "http://localhost:8080/"}}, "b"};
  EXPECT_EQ(write_store_text(store),
            "{\n"
            "  \"instances\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"name\": \"A\",\n"
            "      \"address\": \"https://a.example/\"\n"
            "    },\n"
            "    {\n"
            "      \"id\": \"b\",\n"
            "      \"name\": \"B\",\n"
            "      \"address\": \"http://localhost:8080/\"\n"
            "    }\n"
            "  ],\n"
            "  \"active\": \"b\"\n"
            "}");
}

struct EscapeCase {
  const char* name;
  std::string text;
  std::string written;  // between the quotation marks
};

TEST(StoreWriter, escapes_table_and_round_trip) {
  const std::vector<EscapeCase> cases = {
      {"quotation_mark", "a\"b", "a\\\"b"},
      {"backslash", "a\\b", "a\\\\b"},
      {"short_escapes", "\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
      {"other_controls_lower_hex", std::string("\0\x01\x0b\x1f", 4),
       "\\u0000\\u0001\\u000b\\u001f"},
      {"solidus_raw", "https://x/y", "https://x/y"},
      {"delete_raw", "\x7f", "\x7f"},
      {"non_ascii_raw", "K\xC3\xB6ln \xF0\x9F\x98\x80 \xE2\x80\xA8",
       "K\xC3\xB6ln \xF0\x9F\x98\x80 \xE2\x80\xA8"},
      {"space_raw", " ", " "},
  };
  for (const auto& c : cases) {
    const Store store{{{c.text, c.text, c.text}}, c.text};
    const std::string text = write_store_text(store);
    // The search runs up to the closing "\n}", so it can only match the active field at the very
    // end, not the same text in one of the instance's fields.
    EXPECT_NE(text.find("\"active\": \"" + c.written + "\"\n}"), std::string::npos)
        << c.name << ": " << text;
    base::Result<Store, std::string> back = read_store_text(text);
    // ASSERT stops the loop here, since a failed read leaves nothing to compare.
    ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error();
    EXPECT_EQ(*back, store) << c.name;
  }
}

}  // namespace
}  // namespace brindlemoor
