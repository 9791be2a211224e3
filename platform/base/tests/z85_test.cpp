/*
 * Checks z85_encode against a known vector and that every 4 bytes become 5 characters, so 16 bytes
 * give 20.
 */
#include "platform/base/z85.h"

#include <array>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Z85, encodes_the_reference_vector_of_the_rfc) {
  std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, sixteen_bytes_give_twenty_characters) {
  std::array<std::uint8_t, 16> bytes{};
  EXPECT_EQ(z85_encode(bytes).size(), 20u);
}

}  // namespace
}  // namespace base
