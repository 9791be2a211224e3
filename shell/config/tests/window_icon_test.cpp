/*
 * Builds ICO files byte by byte to test icon_image_from_ico. put16 and put32 write little-endian
 * integers; bitmap_image writes one image entry as a 40-byte info header followed by bottom-up
 * BGRA rows and a bottom-up 1-bit mask; ico_file adds a 6-byte header and one 16-byte directory
 * entry per image. The tests cover alpha taken from the pixels or from the mask, entry choice by
 * size, rejection of truncated or unsupported files, and the program's own icon.
 */
#include "shell/config/window_icon.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Least significant byte first: 0x1234 is written as 0x34, then 0x12.
void put16(Bytes& out, std::uint32_t value) {
  out.push_back(value & 0xff);
  out.push_back((value >> 8) & 0xff);
}
void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes bgra;                     // top to bottom
  std::vector<bool> transparent;  // mask bits, top to bottom
  // These defaults describe a valid 32-bit uncompressed entry; tests change one of them to build
  // an entry the decoder must refuse.
  std::uint16_t bit_count = 32;
  std::uint32_t compression = 0;
  std::int32_t header_height = -1;  // -1: twice the height, as an icon has it
};

// An ICO image entry as a bitmap: header, colour rows bottom-up, mask rows bottom-up.
Bytes bitmap_image(const Bitmap& bitmap) {
  Bytes out;
  // Info header fields in order: size 40, width, height, one plane, bit count, compression, then
  // five zero fields (image size, two resolutions, two colour counts).
  put32(out, 40);
  put32(out, bitmap.width);
  // An icon's header height covers the colour and mask rows together, hence 2 × height; setting
  // header_height overrides this to build a bad file.
  put32(out, bitmap.header_height < 0 ? 2 * bitmap.height : bitmap.header_height);
  put16(out, 1);
  put16(out, bitmap.bit_count);
  put32(out, bitmap.compression);
  for (int i = 0; i < 5; ++i) put32(out, 0);
  // 32-bit rows need no padding, since width × 4 bytes is already a multiple of 4.
  const std::size_t stride = bitmap.width * 4;
  // row-- > 0 counts from height − 1 down to 0 without unsigned wrap, so the bottom row is written
  // first.
  for (std::uint32_t row = bitmap.height; row-- > 0;) {
    out.insert(out.end(), bitmap.bgra.begin() + row * stride,
               bitmap.bgra.begin() + (row + 1) * stride);
  }
  // Mask rows hold one bit per pixel, padded to 32 bits: width 3 gives (3 + 31) / 32 × 4 = 4
  // bytes, and width 33 gives 8.
  const std::size_t mask_stride = (bitmap.width + 31) / 32 * 4;
  for (std::uint32_t row = bitmap.height; row-- > 0;) {
    Bytes bits(mask_stride);
    for (std::uint32_t x = 0; x < bitmap.width; ++x) {
      // Bits fill from the high bit: x = 0 sets 0x80 in byte 0, and x = 9 sets 0x40 in byte 1.
      if (bitmap.transparent[row * bitmap.width + x]) bits[x / 8] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

// An ICO file of (width, height, image) entries in that order.
Bytes ico_file(const std::vector<std::tuple<std::uint32_t, std::uint32_t, Bytes>>& images,
               std::uint16_t type = 1) {
  Bytes out;
  put16(out, 0);
  put16(out, type);
  put16(out, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and one 16-byte directory entry per image; two
  // images give offset 6 + 32 = 38.
  std::uint32_t offset = 6 + 16 * images.size();
  for (const auto& [width, height, image] : images) {
    // A one-byte directory size cannot hold 256, so 256 is written as 0.
    out.push_back(width == 256 ? 0 : width);
    out.push_back(height == 256 ? 0 : height);
    out.push_back(0);
    out.push_back(0);
    // One plane and 32 bits per pixel are written for every entry, even a 1-bit or PNG image, so
    // only the image data itself marks those entries as unsuitable.
    put16(out, 1);
    put16(out, 32);
    put32(out, image.size());
    put32(out, offset);
    offset += image.size();
  }
  for (const auto& entry : images)
    out.insert(out.end(), get<2>(entry).begin(), get<2>(entry).end());
  return out;
}

// A square bitmap of one colour (blue, green, red, alpha) with an all-opaque mask.
Bitmap plain(std::uint32_t side, std::uint8_t alpha) {
  // Aggregate order fills width, height, bgra and then transparent; all mask bits false means
  // every pixel is opaque.
  Bitmap bitmap{side, side, {}, std::vector<bool>(side * side, false)};
  for (std::uint32_t i = 0; i < side * side; ++i)
    bitmap.bgra.insert(bitmap.bgra.end(), {10, 20, 30, alpha});
  return bitmap;
}

TEST(WindowIcon, an_icon_with_alpha_in_one_pixel_keeps_every_alpha_byte_as_read) {
  // Three by two pixels; the mask would make them all opaque if it were read.
  Bitmap bitmap{3,
                2,
                {1,  2,  3,  0, 4,  5,  6,  0, 7,  8,  9,  200,  //
                 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0},
                std::vector<bool>(6, false)};
  // The request names the entry's exact size, 3 × 2, so the only entry is chosen.
  const auto image = icon_image_from_ico(ico_file({{3, 2, bitmap_image(bitmap)}}), 3, 2);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  // Top row first, red and blue swapped.
  EXPECT_EQ(image->rgba, (Bytes{3,  2,  1,  0, 6,  5,  4,  0, 9,  8,  7,  200,  //
                                12, 11, 10, 0, 15, 14, 13, 0, 18, 17, 16, 0}));
}

TEST(WindowIcon, an_icon_without_alpha_takes_it_from_the_mask) {
  Bitmap bitmap{3,
                2,
                {1,  2,  3,  0, 4,  5,  6,  0, 7,  8,  9,  0,  //
                 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0},
                {true, false, true,  //
                 false, true, false}};
  const auto image = icon_image_from_ico(ico_file({{3, 2, bitmap_image(bitmap)}}), 3, 2);
  ASSERT_TRUE(image);
  // A set mask bit gives alpha 0 and a clear one gives 255. The top-left pixel's bit is true, so
  // its alpha is 0, and its colour bytes 1, 2, 3 come out as 3, 2, 1.
  EXPECT_EQ(image->rgba, (Bytes{3,  2,  1,  0,   6,  5,  4,  255, 9,  8,  7,  0,  //
                                12, 11, 10, 255, 15, 14, 13, 0,   18, 17, 16, 255}));
}

TEST(WindowIcon, a_size_below_one_stands_for_32) {
  const Bytes ico =
      ico_file({{16, 16, bitmap_image(plain(16, 255))}, {32, 32, bitmap_image(plain(32, 255))}});
  // Each pair holds 0 or −1 in at least one dimension, except {32, 32}; all must select the
  // 32-pixel entry over the 16-pixel one, which shows that each dimension is replaced on its own.
  const std::pair<std::int32_t, std::int32_t> requests[] = {{0, 0}, {-1, 32}, {32, 0}, {32, 32}};
  for (const auto& [width, height] : requests) {
    const auto image = icon_image_from_ico(ico, width, height);
    ASSERT_TRUE(image) << width << " x " << height;
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    EXPECT_EQ(image->rgba.size(), 32u * 32 * 4);
  }
  const auto small = icon_image_from_ico(ico, 16, 16);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 16u);
}

TEST(WindowIcon, damaged_or_unsuitable_icons_give_nothing) {
  const Bytes good_image = bitmap_image(plain(32, 255));
  const Bytes good = ico_file({{32, 32, good_image}});
  Bitmap monochrome = plain(32, 255);
  monochrome.bit_count = 1;
  Bitmap depth24 = plain(32, 255);
  depth24.bit_count = 24;
  Bitmap compressed = plain(32, 255);
  compressed.compression = 3;
  Bitmap single_height = plain(32, 255);
  single_height.header_height = 32;
  // The PNG signature and the start of an IHDR chunk; the test expects an entry holding these
  // bytes to be refused.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  struct Row {
    const char* name;
    Bytes ico;
  };
  // The cut points follow the layout of the one-entry file. 4 stops inside the 6-byte header, 12
  // inside the directory entry that ends at 22, 22 + 30 inside the 40-byte info header, and 22 +
  // 40 + 100 inside the 4096 colour bytes. For entry_size_beyond_the_data, the directory size
  // matches the shortened image, so only the info header's dimensions call for the missing mask
  // byte.
  const Row rows[] = {
      {"empty", {}},
      {"no_entry_of_the_size", ico_file({{16, 16, bitmap_image(plain(16, 255))}})},
      {"cut_in_the_header", Bytes(good.begin(), good.begin() + 4)},
      {"cut_in_the_directory", Bytes(good.begin(), good.begin() + 12)},
      {"cut_in_the_bitmap_header", Bytes(good.begin(), good.begin() + 22 + 30)},
      {"cut_in_the_colour_rows", Bytes(good.begin(), good.begin() + 22 + 40 + 100)},
      {"cut_before_the_last_mask_byte", Bytes(good.begin(), good.end() - 1)},
      {"entry_size_beyond_the_data",
       ico_file({{32, 32, Bytes(good_image.begin(), good_image.end() - 1)}})},
      {"cursor_file", ico_file({{32, 32, good_image}}, 2)},
      {"monochrome_entry", ico_file({{32, 32, bitmap_image(monochrome)}})},
      {"24_bit_entry", ico_file({{32, 32, bitmap_image(depth24)}})},
      {"compressed_entry", ico_file({{32, 32, bitmap_image(compressed)}})},
      {"height_not_doubled", ico_file({{32, 32, bitmap_image(single_height)}})},
      {"png_entry", ico_file({{32, 32, png}})},
  };
  // The unaltered file must decode, so each refusal below comes from that row's single change.
  ASSERT_TRUE(icon_image_from_ico(good, 32, 32));
  for (const Row& row : rows) {
    EXPECT_FALSE(icon_image_from_ico(row.ico, 32, 32)) << row.name;
  }
}

TEST(WindowIcon, the_program_icon_gives_a_32_pixel_image_with_transparent_corners) {
  const auto image = make_default_window_icon();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 32u);
  ASSERT_EQ(image->rgba.size(), 32u * 32 * 4);
  const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
    return image->rgba[(y * 32 + x) * 4 + 3];
  };
  // Alpha sits at byte (y × 32 + x) × 4 + 3; the centre (16, 16) reads byte 2115, and the two
  // corners read bytes 3 and 4095.
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(31, 31), 0);
  EXPECT_EQ(alpha(16, 16), 255);
  // Every bitmap size of the icon decodes as well.
  for (std::int32_t side : {16, 24, 32, 48, 64}) {
    EXPECT_TRUE(icon_image_from_ico(program_icon_ico(), side, side)) << side;
  }
}

}  // namespace
}  // namespace brindlemoor
