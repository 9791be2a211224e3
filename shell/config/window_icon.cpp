#include "shell/config/window_icon.h"

#include <algorithm>
#include <cstring>

namespace brindlemoor {
namespace {

// ICO layout (little-endian): a 6-byte header (reserved 0, type 1, image count), then 16 bytes
// per image (width, height with 0 for 256, colour count, reserved, planes, bit count, byte size,
// offset). A bitmap image is a BITMAPINFOHEADER, an optional colour table, the colour rows
// bottom-up, then the 1-bit AND mask rows bottom-up, each row padded to 4 bytes.
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool has(std::size_t offset, std::size_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  std::uint32_t u8(std::size_t offset) const { return bytes_[offset]; }
  std::uint32_t u16(std::size_t offset) const {
    return bytes_[offset] | static_cast<std::uint32_t>(bytes_[offset + 1]) << 8;
  }
  std::uint32_t u32(std::size_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
  std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
  std::span<const std::uint8_t> slice(std::size_t offset, std::size_t size) const {
    return bytes_.subspan(offset, size);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// The image entry of the ICO file with exactly that size, or nothing.
std::optional<std::span<const std::uint8_t>> find_image(const Reader& ico, std::uint32_t width,
                                                        std::uint32_t height) {
  if (!ico.has(0, kHeaderSize) || ico.u16(0) != 0 || ico.u16(2) != 1) return std::nullopt;
  const std::size_t count = ico.u16(4);
  if (!ico.has(kHeaderSize, count * kEntrySize)) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kHeaderSize + i * kEntrySize;
    const auto side = [&](std::size_t at) -> std::uint32_t {
      return ico.u8(entry + at) == 0 ? 256 : ico.u8(entry + at);
    };
    if (side(0) != width || side(1) != height) continue;
    const std::size_t size = ico.u32(entry + 8);
    const std::size_t offset = ico.u32(entry + 12);
    if (!ico.has(offset, size)) return std::nullopt;
    return ico.slice(offset, size);
  }
  return std::nullopt;
}

}  // namespace

std::optional<fw::RgbaImage> icon_image_from_ico(std::span<const std::uint8_t> ico,
                                                 std::int32_t width, std::int32_t height) {
  // 1. The requested size; a value below 1 stands for the large icon size.
  const auto w = static_cast<std::uint32_t>(width < 1 ? kLargeIconSize : width);
  const auto h = static_cast<std::uint32_t>(height < 1 ? kLargeIconSize : height);

  // 2. The entry of that size.
  const auto found = find_image(Reader(ico), w, h);
  if (!found) return std::nullopt;
  const Reader image(*found);
  // NOTE: PNG entries are not decoded; the icon's bitmap sizes cover the large icon size.
  if (image.has(0, sizeof kPngSignature) &&
      std::memcmp(found->data(), kPngSignature, sizeof kPngSignature) == 0) {
    return std::nullopt;
  }

  // 3. Its bitmap header: the colour image and mask stacked, hence twice the height.
  if (!image.has(0, kInfoHeaderSize)) return std::nullopt;
  const std::uint32_t header_size = image.u32(0);
  const std::uint32_t bit_count = image.u16(14);
  if (header_size < kInfoHeaderSize || image.i32(4) != static_cast<std::int32_t>(w) ||
      image.i32(8) != static_cast<std::int32_t>(2 * h) || image.u16(12) != 1) {
    return std::nullopt;
  }
  // A monochrome icon has no colour image; other depths than 32 bits are not ours.
  if (bit_count != 32 || image.u32(16) != 0 /* uncompressed */) return std::nullopt;

  // 4. Colour rows and mask rows, all present.
  const std::size_t colours = static_cast<std::size_t>(header_size) +
                              static_cast<std::size_t>(image.u32(32)) * 4;  // colour table
  const std::size_t colour_stride = std::size_t{w} * 4;
  const std::size_t mask_stride = (std::size_t{w} + 31) / 32 * 4;
  const std::size_t mask = colours + colour_stride * h;
  if (!image.has(colours, colour_stride * h) || !image.has(mask, mask_stride * h)) {
    return std::nullopt;
  }

  // 5. The colour image, rows turned top to bottom.
  fw::RgbaImage result{std::vector<std::uint8_t>(colour_stride * h), w, h};
  for (std::uint32_t row = 0; row < h; ++row) {
    const auto source = image.slice(colours + (h - 1 - row) * colour_stride, colour_stride);
    std::copy(source.begin(), source.end(), result.rgba.begin() + row * colour_stride);
  }

  // 6. Without any alpha, the mask says which pixels show.
  bool has_alpha = false;
  for (std::size_t i = 3; i < result.rgba.size(); i += 4) has_alpha = has_alpha || result.rgba[i];
  if (!has_alpha) {
    for (std::uint32_t row = 0; row < h; ++row) {
      const auto bits = image.slice(mask + (h - 1 - row) * mask_stride, mask_stride);
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool transparent = bits[x / 8] & (0x80 >> (x % 8));
        result.rgba[(std::size_t{row} * w + x) * 4 + 3] = transparent ? 0 : 255;
      }
    }
  }

  // 7. Blue-green-red-alpha becomes red-green-blue-alpha.
  for (std::size_t i = 0; i < result.rgba.size(); i += 4) {
    std::swap(result.rgba[i], result.rgba[i + 2]);
  }
  return result;
}

std::optional<fw::RgbaImage> make_default_window_icon() {
  return icon_image_from_ico(program_icon_ico(), kLargeIconSize, kLargeIconSize);
}

}  // namespace brindlemoor
