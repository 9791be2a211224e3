#pragma once

// Strict standard base64 (RFC 4648, section 4, with padding) for minisign's key and signature
// texts. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace updater {

// The bytes, or nothing when any character is outside the alphabet or the padding is wrong.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace updater
