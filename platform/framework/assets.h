#pragma once

// The embedded asset table as the framework reads it, and the lookup order of the `app` scheme.
//
// Keys are paths below the front-end folder with a leading "/" ("/index.html"), compared exactly.
// Threading: an Assets object is read-only after construction; every method may run on any thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class Assets {
 public:
  virtual ~Assets() = default;

  // Does nothing; the framework calls it once when the application starts.
  virtual void start_hook() {}
  // The decompressed bytes of the entry, in a new buffer per call; nothing for a missing key or a
  // damaged stream (never a partial file).
  virtual std::optional<std::vector<std::uint8_t>> get(std::string_view key) const = 0;
  // Every entry in table order: its key and its stored (compressed) bytes.
  virtual void walk(
      const std::function<void(std::string_view key, std::span<const std::uint8_t> stored)>& visit)
      const = 0;
  // Content-security hashes for a page: those for every page plus the page's own.
  virtual std::vector<std::string> csp_hashes(std::string_view key) const = 0;
};

struct ResolvedAsset {
  std::string key;  // the candidate that hit, e.g. "/index.html"
  std::vector<std::uint8_t> bytes;
  std::string mime_type;  // from the key's extension; "text/html" for ".html"
};

// The `app` scheme's lookup: the path loses one trailing "/" and is percent-decoded; an empty path
// means "index.html"; candidates, each with a leading "/": the path, path + ".html",
// path + "/index.html", "index.html". Nothing when no candidate hits.
std::optional<ResolvedAsset> resolve_asset(const Assets& assets, std::string_view request_path);

}  // namespace fw
