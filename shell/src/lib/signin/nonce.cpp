// Drawing the nonce of a hand-off.

#include "shell/src/lib/signin/nonce.h"

#include "platform/base/random.h"

namespace brindlemoor {

std::string make_nonce(const std::function<std::uint32_t()>& random) {
  constexpr int kBytes = 16;
  constexpr char kDigits[] = "0123456789abcdef";
  std::string nonce;
  nonce.reserve(2 * kBytes);
  for (int i = 0; i < kBytes; ++i) {
    // Only the lowest 8 bits of each draw are used, and an empty `random` falls back to
    // base::random_u32(); a draw of 0x1234abcd, for example, gives the byte 0xcd, written "cd",
    // high digit first.
    const std::uint32_t byte = (random ? random() : base::random_u32()) & 0xffu;
    nonce.push_back(kDigits[byte >> 4]);
    nonce.push_back(kDigits[byte & 0xfu]);
  }
  return nonce;
}

}  // namespace brindlemoor
