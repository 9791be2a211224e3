/*
 * Checks the embedded asset table against a generated test site and against tables built by hand.
 * Each key decodes to the file on disk, and lookups match whole keys exactly. walk visits entries
 * in byte order with their compressed bytes, and csp_hashes is empty. Streams longer than one 4
 * KiB step decode whole, while cut or damaged streams give nothing and unsorted or duplicate
 * tables panic. Sources are read below BM_SOURCE_ROOT, and the hand-built tables use
 * Brotli-compressed pseudo-random bytes.
 */
#include "platform/framework/embed/embedded_assets.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "platform/base/panic.h"

#include "embedded/framework_embed_test_site.h"

namespace fw {
namespace {

// The source-root macro is joined to the literal by string concatenation, so it must end in a path
// separator.
const std::string kSite = BM_SOURCE_ROOT "platform/framework/embed/tests/site";

std::vector<std::uint8_t> read_source(const std::string& relative) {
  std::ifstream in(kSite + "/" + relative, std::ios::binary);
  // A missing file fails the test but still yields an empty vector, so the comparison after it
  // fails instead of crashing.
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes) {
  // The buffer starts at Brotli's worst-case bound; `size` goes in as the capacity and comes back
  // as the bytes written. Quality 11 is the highest, and 22 is the window size in bits.
  std::vector<std::uint8_t> stored(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = stored.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                                    stored.data()));
  stored.resize(size);
  return stored;
}

// Bytes that Brotli cannot shrink, so that the stored stream spans several 4 KiB steps.
std::vector<std::uint8_t> noise(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 0x12345678;
  for (auto& byte : bytes) {
    // A fixed seed makes the bytes the same on every run. Only the top byte is taken, because the
    // low bits of such a linear congruential generator repeat with short periods.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

TEST(EmbeddedAssets, get_returns_each_file_of_the_folder_as_it_is_on_disk) {
  const auto assets = embedded::framework_embed_test_site();
  struct Row {
    const char* key;
    const char* file;
  };
  // The rows include an upper-case name and an empty file, so both byte order and a zero-length
  // stream are exercised.
  const Row rows[] = {
      {"/index.html", "index.html"},
      {"/app/main.js", "app/main.js"},
      {"/Zebra.css", "Zebra.css"},
      {"/empty.txt", "empty.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const auto bytes = assets->get(row.key);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, read_source(row.file));
  }
}

TEST(EmbeddedAssets, keys_are_compared_exactly) {
  const auto assets = embedded::framework_embed_test_site();
  const char* const missing[] = {
      "index.html",  // without the leading "/"
      "/index.htm",  // a prefix of a key
      "/index.html/",
      "/Index.html",
      "/app",  // a folder
      "/app/",
      "/",
      "",
      "/tests/ignored.txt",  // folders named "tests" are left out
      "/app/tests/ignored.js",
  };
  for (const char* key : missing) {
    EXPECT_FALSE(assets->get(key)) << "\"" << key << "\"";
  }
}

TEST(EmbeddedAssets, walk_visits_every_entry_in_byte_order_of_the_keys_with_its_stored_bytes) {
  const auto assets = embedded::framework_embed_test_site();
  std::vector<std::string> keys;
  assets->walk([&](std::string_view key, std::span<const std::uint8_t> stored) {
    keys.emplace_back(key);
    // Stored bytes are the compressed stream, which decodes to the file.
    const std::vector<std::uint8_t> copy(stored.begin(), stored.end());
    // A one-entry table built from a copy of the stored bytes shows the span alone is a complete
    // stream.
    const EmbeddedAsset one[] = {{key, copy}};
    EXPECT_EQ(EmbeddedAssets(one).get(key), assets->get(key)) << key;
  });
  // "/Zebra.css" comes first because 'Z' (0x5A) sorts before 'a' (0x61) in byte order.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"/Zebra.css", "/app/main.js", "/empty.txt", "/index.html"}));
}

TEST(EmbeddedAssets, pages_carry_no_content_security_hashes) {
  const auto assets = embedded::framework_embed_test_site();
  EXPECT_TRUE(assets->csp_hashes("/index.html").empty());
  EXPECT_TRUE(assets->csp_hashes("/missing").empty());
}

TEST(EmbeddedAssets, a_stream_larger_than_one_step_decodes_whole) {
  // The file is 3 × 4096 + 123 = 12411 bytes. Noise barely shrinks, so the check that the stored
  // stream exceeds 8192 bytes ensures the decoder is fed more than two steps.
  const auto file = noise(3 * 4096 + 123);
  const auto stored = compress(file);
  ASSERT_GT(stored.size(), 2u * 4096);
  const EmbeddedAsset table[] = {{"/noise.bin", stored}};
  EXPECT_EQ(EmbeddedAssets(table).get("/noise.bin"), file);
}

TEST(EmbeddedAssets, a_cut_or_damaged_stream_gives_nothing_rather_than_part_of_the_file) {
  const auto file = noise(3 * 4096 + 123);
  const auto stored = compress(file);
  struct Row {
    const char* name;
    std::vector<std::uint8_t> stored;
  };
  std::vector<Row> rows = {
      {"empty", {}},
      {"cut_after_first_byte", {stored.begin(), stored.begin() + 1}},
      {"cut_after_first_step", {stored.begin(), stored.begin() + 4096}},
      {"cut_before_last_byte", {stored.begin(), stored.end() - 1}},
      {"garbage", std::vector<std::uint8_t>(64, 0xff)},
  };
  // The empty and cut rows run out of input before the stream's last meta-block. The garbage row
  // fails as a decoding error. Each must give nothing rather than a partial file.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const EmbeddedAsset table[] = {{"/noise.bin", row.stored}};
    EXPECT_FALSE(EmbeddedAssets(table).get("/noise.bin"));
  }
}

TEST(EmbeddedAssets, a_table_out_of_order_is_refused_at_construction) {
  // The stored stream decodes to an empty file; its content does not matter, since only the keys'
  // order is checked.
  const std::vector<std::uint8_t> stored = compress({});
  const EmbeddedAsset unsorted[] = {{"/b", stored}, {"/a", stored}};
  EXPECT_THROW(EmbeddedAssets{unsorted}, base::Panic);
  const EmbeddedAsset duplicate[] = {{"/a", stored}, {"/a", stored}};
  EXPECT_THROW(EmbeddedAssets{duplicate}, base::Panic);
}

}  // namespace
}  // namespace fw
