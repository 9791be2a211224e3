#pragma once

// Z85 text encoding (ZeroMQ RFC 32): every group of 4 bytes, read big-endian, becomes 5 characters,
// most significant first. The input length must be a multiple of 4 (checked; panics otherwise).

#include <cstdint>
#include <span>
#include <string>

namespace base {

std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace base
