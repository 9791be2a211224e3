/*
 * Every draw first makes sure libsodium is initialised, then takes its values from libsodium's
 * generator.
 */
#include "platform/base/random.h"

#include <sodium.h>

#include "platform/base/panic.h"

namespace base {
namespace {

void ensure_initialised() {
  // Runs once per process; a failure is remembered, so every later call panics.
  static const bool ready = sodium_init() >= 0;
  if (!ready) panic("the secure random source could not be initialised");
}

}  // namespace

std::uint32_t random_u32() {
  ensure_initialised();
  return randombytes_random();
}

void random_bytes(std::span<std::uint8_t> out) {
  ensure_initialised();
  randombytes_buf(out.data(), out.size());
}

}  // namespace base
