#include "platform/updater/minisign_signature.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/updater/base64.h"

namespace updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureLineBytes = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kReadPiece = 64 * 1024;

using Hash = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

UpdateError malformed(std::string_view what) {
  return UpdateError{"The signature is malformed: " + std::string(what)};
}

UpdateError mismatch() { return update_error(kSignatureMismatchText); }

UpdateError unreadable(int error) {
  return UpdateError{std::string("Could not read the update: ") + std::strerror(error)};
}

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

// A signature file, read and checked for form.
struct SignatureFile {
  bool prehashed = true;                // "ED": the data's BLAKE2b-512 hash is signed
  std::vector<std::uint8_t> signature;  // algorithm, key id, signature of the data
  std::vector<std::uint8_t> global_signature;
  std::string trusted_comment;
};

base::Result<SignatureFile, UpdateError> read_signature_file(std::string_view encoded) {
  // 1. The manifest carries the whole signature file in base64.
  const auto file = decode_base64(encoded);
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
  auto signature = decode_base64(lines[1]);
  if (!signature || signature->size() != kSignatureLineBytes) {
    return base::unexpected(malformed("the signature line does not hold 74 bytes of base64"));
  }
  auto global_signature = decode_base64(lines[3]);
  if (!global_signature || global_signature->size() != crypto_sign_BYTES) {
    return base::unexpected(malformed("the global signature does not hold 64 bytes of base64"));
  }
  // 2. The algorithm decides what was signed: the data ("Ed") or its BLAKE2b-512 hash ("ED").
  const bool prehashed = (*signature)[0] == 'E' && (*signature)[1] == 'D';
  if (!prehashed && !((*signature)[0] == 'E' && (*signature)[1] == 'd')) {
    return base::unexpected(malformed("the algorithm is neither \"Ed\" nor \"ED\""));
  }
  return SignatureFile{prehashed, std::move(*signature), std::move(*global_signature),
                       std::string(lines[2].substr(kTrustedPrefix.size()))};
}

// Steps 3 and 4, over the signed message (the data, or its hash).
base::Result<void, UpdateError> verify_signed_message(const SignatureFile& file,
                                                      std::span<const std::uint8_t> message,
                                                      const MinisignPublicKey& key) {
  // 3. The key id must be the public key's; then the signature must fit the data.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), file.signature.begin() + 2)) {
    return base::unexpected(mismatch());
  }
  const std::uint8_t* data_signature = file.signature.data() + 10;
  if (!verify_ed25519(data_signature, message, key)) return base::unexpected(mismatch());

  // 4. The global signature covers the signature and the trusted comment's text.
  std::vector<std::uint8_t> signed_comment(data_signature, data_signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), file.trusted_comment.begin(),
                        file.trusted_comment.end());
  if (!verify_ed25519(file.global_signature.data(), signed_comment, key)) {
    return base::unexpected(mismatch());
  }
  return {};
}

// The BLAKE2b-512 hash of the file's content, read in pieces from its start.
base::Result<Hash, UpdateError> hash_of_file(int fd) {
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<std::uint8_t> piece(kReadPiece);
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, piece.data(), piece.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return base::unexpected(unreadable(errno));
    if (got == 0) break;
    crypto_generichash_update(&state, piece.data(), static_cast<std::size_t>(got));
    offset += got;
  }
  Hash hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

}  // namespace

base::Result<void, UpdateError> verify_minisign_signature(std::span<const std::uint8_t> data,
                                                          std::string_view encoded_signature,
                                                          const MinisignPublicKey& key) {
  if (sodium_init() < 0) base::panic("libsodium could not be initialised");
  auto file = read_signature_file(encoded_signature);
  if (!file) return base::unexpected(std::move(file).error());
  if (!file->prehashed) return verify_signed_message(*file, data, key);
  Hash hash{};
  crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
  return verify_signed_message(*file, hash, key);
}

base::Result<void, UpdateError> verify_minisign_signature_of_descriptor(
    int fd, std::string_view encoded_signature, const MinisignPublicKey& key) {
  if (sodium_init() < 0) base::panic("libsodium could not be initialised");
  auto file = read_signature_file(encoded_signature);
  if (!file) return base::unexpected(std::move(file).error());
  if (file->prehashed) {
    auto hash = hash_of_file(fd);
    if (!hash) return base::unexpected(std::move(hash).error());
    return verify_signed_message(*file, *hash, key);
  }
  // The legacy form signs the content itself: mapped, it stays in the file's pages instead of
  // being copied into the program's memory.
  struct stat info {};
  if (::fstat(fd, &info) != 0) return base::unexpected(unreadable(errno));
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size == 0) return verify_signed_message(*file, {}, key);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) return base::unexpected(unreadable(errno));
  auto verified =
      verify_signed_message(*file, std::span(static_cast<const std::uint8_t*>(mapped), size), key);
  ::munmap(mapped, size);
  return verified;
}

}  // namespace updater
