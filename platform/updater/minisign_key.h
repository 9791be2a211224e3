#pragma once

// minisign public keys (https://jedisct1.github.io/minisign/, "Public key format").
//
// The updater's settings carry the key as one base64 text of a whole public-key file: decoded,
// that is an untrusted comment line and a line of base64 holding the algorithm "Ed", the 8-byte
// key id and the 32-byte Ed25519 key. Pure functions; any thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};  // as stored: little-endian
  std::array<std::uint8_t, 32> key{};    // Ed25519 public key
  friend bool operator==(const MinisignPublicKey&, const MinisignPublicKey&) = default;
};

// Reads the base64 text of a public-key file. The error says which part is wrong.
[[nodiscard]] base::Result<MinisignPublicKey, std::string> parse_minisign_public_key(
    std::string_view encoded_file);

}  // namespace updater
