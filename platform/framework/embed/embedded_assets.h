#pragma once

// The embedded asset table: files of a folder, Brotli-compressed at build time by the
// `embed_assets` tool (see CMakeLists.txt, bm_embed_assets) and compiled into the program, read
// through the framework's asset interface.
//
// The table is sorted by key so that a lookup is a binary search with an exact comparison of the
// whole key. Every `get` decodes the stored stream again; nothing is cached.
//
// Threading: read-only after construction; every method may run on any thread at once.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/framework/assets.h"

namespace fw {

struct EmbeddedAsset {
  std::string_view key;                  // "/" + path below the folder, "/" between folders
  std::span<const std::uint8_t> stored;  // one Brotli stream (RFC 7932)
};

class EmbeddedAssets final : public Assets {
 public:
  // Reads `table` in place: it must outlive this object (generated tables are static). Keys must
  // be unique and in ascending byte order; a table that is not panics (the generator sorts).
  explicit EmbeddedAssets(std::span<const EmbeddedAsset> table);

  // The decoded file, or nothing for a key that is not in the table, and nothing when the stored
  // stream is damaged or cut short (never the part decoded so far).
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  void walk(const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>&
                visit) const override;
  // Embedded pages carry no content-security hashes: always empty.
  std::vector<std::string> csp_hashes(std::string_view key) const override;

 private:
  std::span<const EmbeddedAsset> table_;
};

}  // namespace fw
