#include "platform/updater/minisign_signature.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <sodium.h>

#include "platform/updater/base64.h"

namespace updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureLineBytes = 2 + 8 + crypto_sign_BYTES;

UpdateError malformed(std::string_view what) {
  return UpdateError{"The signature is malformed: " + std::string(what)};
}

UpdateError mismatch() { return update_error(kSignatureMismatchText); }

// The file's lines without their line ends ("\n" or "\r\n"); a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool verify_ed25519(const std::uint8_t* signature, std::span<const std::uint8_t> message,
                    const MinisignPublicKey& key) {
  return crypto_sign_verify_detached(signature, message.data(), message.size(), key.key.data()) ==
         0;
}

}  // namespace

base::Result<void, UpdateError> verify_minisign_signature(std::span<const std::uint8_t> data,
                                                          std::string_view encoded_signature,
                                                          const MinisignPublicKey& key) {
  if (sodium_init() < 0) base::panic("libsodium could not be initialised");

  // 1. The manifest carries the whole signature file in base64.
  const auto file = decode_base64(encoded_signature);
  if (!file) return base::unexpected(malformed("not base64 text"));
  const std::vector<std::string_view> lines =
      lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() != 4) return base::unexpected(malformed("the file does not have four lines"));
  if (!lines[0].starts_with(kUntrustedPrefix)) {
    return base::unexpected(malformed("the first line is not an untrusted comment"));
  }
  if (!lines[2].starts_with(kTrustedPrefix)) {
    return base::unexpected(malformed("the third line is not a trusted comment"));
  }
  const auto signature = decode_base64(lines[1]);
  if (!signature || signature->size() != kSignatureLineBytes) {
    return base::unexpected(malformed("the signature line does not hold 74 bytes of base64"));
  }
  const auto global_signature = decode_base64(lines[3]);
  if (!global_signature || global_signature->size() != crypto_sign_BYTES) {
    return base::unexpected(malformed("the global signature does not hold 64 bytes of base64"));
  }

  // 2. The algorithm decides what was signed: the data ("Ed") or its BLAKE2b-512 hash ("ED").
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  std::span<const std::uint8_t> message = data;
  if ((*signature)[0] == 'E' && (*signature)[1] == 'D') {
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash;
  } else if (!((*signature)[0] == 'E' && (*signature)[1] == 'd')) {
    return base::unexpected(malformed("the algorithm is neither \"Ed\" nor \"ED\""));
  }

  // 3. The key id must be the public key's; then the signature must fit the data.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), signature->begin() + 2)) {
    return base::unexpected(mismatch());
  }
  const std::uint8_t* data_signature = signature->data() + 10;
  if (!verify_ed25519(data_signature, message, key)) return base::unexpected(mismatch());

  // 4. The global signature covers the signature and the trusted comment's text.
  std::vector<std::uint8_t> signed_comment(data_signature, data_signature + crypto_sign_BYTES);
  const std::string_view comment = lines[2].substr(kTrustedPrefix.size());
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (!verify_ed25519(global_signature->data(), signed_comment, key)) {
    return base::unexpected(mismatch());
  }
  return {};
}

}  // namespace updater
