#include "platform/updater/minisign_key.h"

#include <algorithm>

#include "platform/updater/base64.h"

namespace updater {
namespace {

constexpr std::string_view kCommentPrefix = "untrusted comment: ";
constexpr std::string_view kAlgorithm = "Ed";
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;

std::string_view without_suffix(std::string_view text, std::string_view suffix) {
  if (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

}  // namespace

base::Result<MinisignPublicKey, std::string> parse_minisign_public_key(
    std::string_view encoded_file) {
  // 1. The setting is the whole file in base64.
  const auto file = decode_base64(encoded_file);
  if (!file) return base::unexpected(std::string("not base64 text"));
  const std::string_view text(reinterpret_cast<const char*>(file->data()), file->size());

  // 2. The first line is the untrusted comment; its text is not read.
  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos || !text.starts_with(kCommentPrefix)) {
    return base::unexpected(std::string("the key file does not begin with an untrusted comment"));
  }

  // 3. The second line is the key, with or without a final line end.
  const std::string_view key_line =
      without_suffix(without_suffix(text.substr(line_end + 1), "\n"), "\r");
  if (key_line.find('\n') != std::string_view::npos) {
    return base::unexpected(std::string("the key file has more than two lines"));
  }
  const auto key_bytes = decode_base64(key_line);
  if (!key_bytes || key_bytes->size() != kKeyLineBytes) {
    return base::unexpected(std::string("the key line does not hold 42 bytes of base64"));
  }

  // 4. Algorithm, key id, key.
  if (!std::equal(kAlgorithm.begin(), kAlgorithm.end(), key_bytes->begin())) {
    return base::unexpected(std::string("the key is not an Ed25519 key (algorithm \"Ed\")"));
  }
  MinisignPublicKey key;
  std::copy_n(key_bytes->begin() + 2, key.key_id.size(), key.key_id.begin());
  std::copy_n(key_bytes->begin() + 10, key.key.size(), key.key.begin());
  return key;
}

}  // namespace updater
