#pragma once

// minisign signatures (https://jedisct1.github.io/minisign/, "Signature format").
//
// An update's signature is the base64 text of a whole signature file:
//
//   untrusted comment: <free text>
//   base64(<algorithm "Ed" or "ED"> <8-byte key id> <64-byte Ed25519 signature>)
//   trusted comment: <text>
//   base64(<64-byte Ed25519 signature of the signature above followed by the trusted comment>)
//
// "Ed" (legacy) signs the data itself, "ED" signs its BLAKE2b-512 hash. Pure except for reading
// the file of verify_minisign_signature_of_descriptor; any thread.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/result.h"
#include "platform/updater/minisign_key.h"
#include "platform/updater/update_error.h"

namespace updater {

// Checks `data` against the signature with the public key. A malformed signature text is an
// error naming what is wrong; a signature by another key (key id), a signature that does not fit
// the data, and a trusted comment that does not fit its global signature are each "The signature
// verification failed".
[[nodiscard]] base::Result<void, UpdateError> verify_minisign_signature(
    std::span<const std::uint8_t> data, std::string_view encoded_signature,
    const MinisignPublicKey& key);

// The same over the whole content of the open file `fd` (from its start, whatever its offset; the
// offset stays), so that the caller can go on to use the very file it checked, whatever happens
// to its name meanwhile. Read in pieces: the prehashed form ("ED") never holds more than a small
// buffer; the legacy form maps the file into memory read-only, since it signs the whole content.
// A file that cannot be read is "Could not read the update: " and the system's text.
[[nodiscard]] base::Result<void, UpdateError> verify_minisign_signature_of_descriptor(
    int fd, std::string_view encoded_signature, const MinisignPublicKey& key);

}  // namespace updater
