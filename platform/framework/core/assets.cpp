// The app scheme's asset lookup.

#include "platform/framework/assets.h"

#include <array>
#include <utility>

namespace fw {
namespace {

// Gives the value 0 to 15 of a hexadecimal digit in either case, or -1 for any other character,
// which is how percent_decode tells a real escape from a stray "%".
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" without two hexadecimal digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%41" becomes "A" (4 * 16 + 1 = 65), while a
    // trailing "%4" or "%" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // Any byte can come out, so "%2F" yields a "/" that then counts as a separator in the key
        // lookup below.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string mime_type_of(std::string_view key) {
  struct Type {
    std::string_view extension;
    std::string_view mime;
  };
  static constexpr std::array<Type, 17> kTypes = {{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  std::size_t slash = key.rfind('/');
  std::size_t dot = key.rfind('.');
  // An extension counts only when the last dot follows the last slash, so "/v1.2/readme" gets the
  // fallback type. The match is case-sensitive, so ".PNG" also falls through.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view extension = key.substr(dot);
    for (const Type& type : kTypes) {
      if (type.extension == extension) return std::string(type.mime);
    }
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<ResolvedAsset> resolve_asset(const Assets& assets, std::string_view request_path) {
  // 1. One trailing "/" goes, then the path is decoded.
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  // 2. Keys carry exactly one leading "/", which the candidates add.
  std::size_t start = path.find_first_not_of('/');
  // Every leading slash is stripped, so "//about" becomes "about" and a path of only slashes
  // becomes empty.
  path = start == std::string::npos ? std::string() : path.substr(start);
  // 3. An empty path stands for the start page.
  if (path.empty()) path = "index.html";
  // Tried in this order: "about" looks up "/about", "/about.html", "/about/index.html", then
  // "/index.html". Any unknown path gets the start page when it exists, and nothing is returned
  // only when all four keys are absent.
  const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html",
                                                 "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    if (auto bytes = assets.get(key)) {
      // The type comes from the key that matched, not from the request, so "/about" served as
      // "/about.html" is text/html.
      return ResolvedAsset{key, std::move(*bytes), mime_type_of(key)};
    }
  }
  return std::nullopt;
}

}  // namespace fw
