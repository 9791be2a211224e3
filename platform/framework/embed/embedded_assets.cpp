#include "platform/framework/embed/embedded_assets.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include <brotli/decode.h>

#include "platform/base/panic.h"

namespace fw {
namespace {

// The decoder is fed and drained in steps of this size, so a large file never needs a second
// buffer of its own size besides the result.
constexpr std::size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// Decodes one whole Brotli stream; nothing when it is damaged or ends before its last meta-block.
// Bytes after the end of the stream are not read.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) throw std::bad_alloc();

  std::vector<std::uint8_t> result;
  std::array<std::uint8_t, kStep> buffer;
  std::size_t offset = 0;
  while (true) {
    std::size_t available_in = std::min(kStep, stored.size() - offset);
    const std::uint8_t* next_in = stored.data() + offset;
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    const BrotliDecoderResult status = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    offset = static_cast<std::size_t>(next_in - stored.data());
    result.insert(result.end(), buffer.data(), next_out);
    switch (status) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        // The stream is cut short: what was decoded so far is not the file.
        if (offset == stored.size()) return std::nullopt;
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

EmbeddedAssets::EmbeddedAssets(std::span<const EmbeddedAsset> table) : table_(table) {
  for (std::size_t i = 1; i < table_.size(); ++i) {
    if (!(table_[i - 1].key < table_[i].key)) {
      base::panic("embedded asset table is not sorted by unique keys at \"" +
                  std::string(table_[i].key) + "\"");
    }
  }
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssets::get(std::string_view key) const {
  const auto entry = std::lower_bound(
      table_.begin(), table_.end(), key,
      [](const EmbeddedAsset& asset, std::string_view k) { return asset.key < k; });
  if (entry == table_.end() || entry->key != key) return std::nullopt;
  return brotli_decode(entry->stored);
}

void EmbeddedAssets::walk(
    const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& visit)
    const {
  for (const EmbeddedAsset& asset : table_) visit(asset.key, asset.stored);
}

std::vector<std::string> EmbeddedAssets::csp_hashes(std::string_view /*key*/) const { return {}; }

}  // namespace fw
