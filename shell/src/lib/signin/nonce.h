#pragma once

// The nonce of a sign-in hand-off: 16 random bytes as 32 lower-case hexadecimal digits, first byte
// first. The site hands it back in the callback, which the listener accepts only with it.

#include <cstdint>
#include <functional>
#include <string>

namespace brindlemoor {

// One byte is the lowest 8 bits of each value of `random` (by default the secure random source).
// Any thread; it cannot fail (the random source panics when it cannot be initialised).
std::string make_nonce(const std::function<std::uint32_t()>& random = {});

}  // namespace brindlemoor
