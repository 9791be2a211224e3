#pragma once

// Cryptographically secure random values from the system's source (libsodium's generator over
// getrandom). Threading: any thread. Failure: the generator cannot fail once initialised; an
// initialisation failure is a broken invariant and panics.

#include <cstdint>
#include <span>

namespace base {

std::uint32_t random_u32();
void random_bytes(std::span<std::uint8_t> out);

}  // namespace base
