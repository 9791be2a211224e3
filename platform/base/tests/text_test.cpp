/*
 * Tests the UTF-8 helpers of text.h: trimming Unicode white space, cutting by character count,
 * validity, repair with replacement characters, encoding code points and ASCII lowering, mostly as
 * named tables so that a failure names its case.
 */
#include "platform/base/text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base {
namespace {

// UTF-8 of one scalar value.
std::string utf8(char32_t c) {
  // Encodes one code point through append_utf8, so these tests also rely on it.
  std::string out;
  append_utf8(out, c);
  return out;
}

const std::vector<char32_t> kWhiteSpace = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
                                           0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                           0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                           0x2029, 0x202F, 0x205F, 0x3000};

TEST(Text, every_white_space_character_is_trimmed_from_both_ends) {
  // 25 entries: the 14 explicit cases of is_white_space plus the 11 of its range 0x2000 to 0x200A,
  // so a missing case or a change to the list fails here.
  ASSERT_EQ(kWhiteSpace.size(), 25u);
  for (char32_t c : kWhiteSpace) {
    // One copy in front, one inside and two at the end: only the outer ones may go, and inner
    // white space must stay.
    const std::string padded = utf8(c) + "a" + utf8(c) + "b" + utf8(c) + utf8(c);
    EXPECT_EQ(trim(padded), "a" + utf8(c) + "b") << "U+" << std::hex << static_cast<int>(c);
  }
}

TEST(Text, characters_near_white_space_are_kept) {
  // Format characters and the old Mongolian vowel separator look blank but are no White_Space.
  for (char32_t c : {0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF, 0x180E, 0x001F, 0x00AD, 0x3164}) {
    // Each character on both sides of x: trim must leave the text whole, and is_white_space must
    // say no.
    const std::string text = utf8(c) + "x" + utf8(c);
    EXPECT_EQ(trim(text), text) << "U+" << std::hex << static_cast<int>(c);
    EXPECT_FALSE(is_white_space(c)) << "U+" << std::hex << static_cast<int>(c);
  }
}

struct TrimCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(Text, trim_table) {
  // Invalid or truncated bytes count as content, so they stop trimming and stay in the result; a
  // byte order mark is no white space either.
  const std::vector<TrimCase> cases = {
      {"empty", "", ""},
      {"only_spaces_tabs_breaks", " \t\r\n \x0b\x0c", ""},
      {"only_unicode_spaces", "\u3000\u00a0\u2028", ""},
      {"inner_space_kept", "  a b  ", "a b"},
      {"address_with_line_break", "example.org\n", "example.org"},
      {"byte_order_mark_stays", "\xEF\xBB\xBF example.org ", "\xEF\xBB\xBF example.org"},
      {"lone_continuation_byte_is_not_space", " \x80 ", "\x80"},
      {"truncated_sequence_at_end", "a \xE3\x80", "a \xE3\x80"},
      {"truncated_ideographic_space_stays", "\xE3\x80 ", "\xE3\x80"},
      {"overlong_space_is_not_space", "\xC0\xA0x", "\xC0\xA0x"},
      {"encoded_surrogate_is_not_space", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"invalid_between_spaces", "\u3000\xFF\u3000", "\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.input), c.expected) << c.name;
}

struct TakeCase {
  const char* name;
  std::string input;
  std::size_t count;
  std::string expected;
};

TEST(Text, take_chars_table) {
  // Four bytes but one character, to show that take_chars counts characters, not bytes.
  const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, outside the BMP
  // A truncated sequence is taken as single invalid bytes, one count each: of three bytes with
  // count 2 only the first two come back.
  const std::vector<TakeCase> cases = {
      {"empty", "", 60, ""},
      {"shorter_than_count", "abc", 60, "abc"},
      {"exactly_count", "abc", 3, "abc"},
      {"cut_ascii", "abcdef", 2, "ab"},
      {"zero", "abc", 0, ""},
      {"two_byte_letters", "\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6"},
      {"astral_counts_as_one", smile + smile + smile, 2, smile + smile},
      {"mixed", "a" + smile + "\xC3\xA4z", 3, "a" + smile + "\xC3\xA4"},
      {"invalid_byte_counts_as_one",
       "\xFF\xFE"
       "abc",
       3,
       "\xFF\xFE"
       "a"},
      {"truncated_sequence_bytes_count_singly", "\xF0\x9F\x98", 2, "\xF0\x9F"},
  };
  for (const auto& c : cases) EXPECT_EQ(take_chars(c.input, c.count), c.expected) << c.name;
}

struct Utf8Case {
  const char* name;
  std::string input;
  bool valid;
};

TEST(Text, utf8_validity_table) {
  // Overlong forms, surrogates, values above 0x10FFFF and lead bytes from 0xF5 up must be refused;
  // a NUL byte is valid.
  const std::vector<Utf8Case> cases = {
      {"empty", "", true},
      {"ascii", "example.org", true},
      {"nul_byte", std::string("a\0b", 3), true},
      {"byte_order_mark", "\xEF\xBB\xBF", true},
      {"largest_scalar", "\xF4\x8F\xBF\xBF", true},
      {"latin1_byte", "caf\xE9", false},
      {"lone_continuation", "\x80", false},
      {"overlong_slash", "\xC0\xAF", false},
      {"overlong_three_byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above_max", "\xF4\x90\x80\x80", false},
      {"cut_at_end", "ab\xE2\x82", false},
      {"f5_lead", "\xF5\x80\x80\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.input), c.valid) << c.name;
}

TEST(Text, invalid_bytes_become_replacement_characters_and_valid_text_is_kept) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Each invalid byte becomes one replacement of its own, so the three surrogate bytes give three
  // and the cut two-byte tail gives two.
  const std::vector<Case> cases = {
      {"valid_text_unchanged", "b\xC3\xA4r \xF0\x9F\x98\x80.txt",
       "b\xC3\xA4r \xF0\x9F\x98\x80.txt"},
      {"latin1_byte", "caf\xE9.pdf", "caf\xEF\xBF\xBD.pdf"},
      {"surrogate_bytes_each", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"cut_at_end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_valid_utf8(c.input), c.expected) << c.name;
}

TEST(Text, code_points_at_each_length_boundary_are_written_as_utf8) {
  // The last and first code point of each encoded length: one, two, three and four bytes.
  const std::vector<std::pair<char32_t, std::string>> cases = {
      {0x00, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [c, expected] : cases) {
    // Starting from x checks that append_utf8 appends and does not overwrite.
    std::string out = "x";
    append_utf8(out, c);
    EXPECT_EQ(out, "x" + expected) << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Text, ascii_lowering_changes_only_the_letters_a_to_z) {
  // Includes the characters just outside A to Z, @ [ ` {, which must stay as they are.
  EXPECT_EQ(ascii_lowered("Attach-ZAZ@[`{"), "attach-zaz@[`{");
  // "ÄÖ" in UTF-8 and in Latin-1: no byte of them is touched.
  EXPECT_EQ(ascii_lowered("\xC3\x84\xC3\x96 \xC4\xD6"), "\xC3\x84\xC3\x96 \xC4\xD6");
  EXPECT_EQ(ascii_lowered(""), "");
}

}  // namespace
}  // namespace base
