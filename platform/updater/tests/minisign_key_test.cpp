/*
 * Checks that parse_minisign_public_key reads the base64 encoding of a whole public key file. That
 * file is an "untrusted comment:" line, then a base64 line of "Ed", an 8-byte key id and a 32-byte
 * key. Every other shape must be refused with a non-empty message. The tests compare against a key
 * made by the tool, vary the final line end, and walk a table of malformed texts.
 */
#include "platform/updater/minisign_key.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/updater/tests/test_keys.h"

namespace updater {
namespace {

using testing::base64;
using testing::encoded_key_file;
using testing::valid_key_line;

TEST(MinisignPublicKey, a_key_made_by_the_minisign_tool_gives_its_key_id_and_key) {
  const auto made = testing::make_throwaway_key();
  const auto key = parse_minisign_public_key(base64(made.public_key_file));
  ASSERT_TRUE(key) << key.error();

  // The tool prints the key id as a little-endian number in upper-case hex, without leading zeros.
  std::uint64_t id = 0;
  // Folding from byte 7 down to byte 0 makes key_id[0] the lowest byte; for example, bytes 01 00
  // 00 00 00 00 00 00 give 1. Comparing numbers through stoull makes the tool's dropped leading
  // zeros irrelevant.
  for (int i = 7; i >= 0; --i) id = (id << 8) | key->key_id[i];
  EXPECT_EQ(std::stoull(made.key_id_hex, nullptr, 16), id) << made.key_id_hex;

  const std::string key_line = made.public_key_file.substr(made.public_key_file.find('\n') + 1);
  // "Ed" plus the 8-byte id plus the 32-byte key is 42 bytes. Encoding them must reproduce the
  // tool's line exactly, including the line end kept by the substr above.
  EXPECT_EQ(base64(std::string("Ed") + std::string(key->key_id.begin(), key->key_id.end()) +
                   std::string(key->key.begin(), key->key.end())) +
                "\n",
            key_line);
}

TEST(MinisignPublicKey, line_ends_after_the_key_line_are_optional) {
  const std::string line = base64(valid_key_line());
  const auto expected = parse_minisign_public_key(encoded_key_file(valid_key_line()));
  ASSERT_TRUE(expected) << expected.error();
  for (const char* ending : {"", "\n", "\r\n"}) {
    const auto key = parse_minisign_public_key(base64("untrusted comment: x\n" + line + ending));
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, *expected);
  }
  // Pinning two bytes catches a parser that shifts the fields, which the equality checks between
  // endings alone would not.
  EXPECT_EQ(expected->key_id[0], 1);
  EXPECT_EQ(expected->key[31], 132);
}

TEST(MinisignPublicKey, malformed_key_texts_are_refused) {
  const std::string good_line = base64(valid_key_line());
  std::string wrong_algorithm = valid_key_line();
  // Byte 1 is the second letter of the algorithm tag, so the line no longer names the algorithm a
  // key must carry.
  wrong_algorithm[1] = 'D';
  struct Row {
    const char* name;
    std::string encoded;
  };
  // key_line_short keeps 41 of the 42 decoded bytes and key_line_long adds one.
  // key_line_not_base64 keeps the line's length but ends it with '!'.
  const Row rows[] = {
      {"empty", ""},
      {"not_base64", "untrusted comment: x"},
      {"base64_without_padding", base64("untrusted comment: x\n" + good_line + "\n").substr(0, 10)},
      {"raw_file_not_encoded", "untrusted comment: x\n" + good_line + "\n"},
      {"trailing_blank", encoded_key_file(valid_key_line()) + " "},
      {"no_comment_line", base64(good_line + "\n")},
      {"wrong_comment_prefix", encoded_key_file(valid_key_line(), "trusted comment: x\n")},
      {"comment_only", base64("untrusted comment: x\n")},
      {"third_line", base64("untrusted comment: x\n" + good_line + "\nmore\n")},
      {"key_line_short", encoded_key_file(valid_key_line().substr(0, 41))},
      {"key_line_long", encoded_key_file(valid_key_line() + "x")},
      {"key_line_not_base64", base64("untrusted comment: x\n" + good_line.substr(1) + "!\n")},
      {"wrong_algorithm", encoded_key_file(wrong_algorithm)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto key = parse_minisign_public_key(row.encoded);
    // ASSERT stops the row here, so error() is never read from a key that parsed.
    ASSERT_FALSE(key);
    EXPECT_FALSE(key.error().empty());
  }
}

}  // namespace
}  // namespace updater
