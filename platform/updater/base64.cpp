/*
 * Decodes padded standard base64 through libsodium and refuses any text libsodium did not consume
 * to its end.
 */
#include "platform/updater/base64.h"

#include <sodium.h>

namespace updater {

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  // Room enough for any valid text: 8 characters give 9 bytes, above the 6 they can hold.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace updater
