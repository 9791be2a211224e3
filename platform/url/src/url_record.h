#pragma once

// The URL record that the parser fills (URL Standard, section 4.1), with the host already
// serialised and the path kept in serialised form: "" for the empty list, "/a/b" for the list
// ["a", "b"], or the opaque path's text. No segment ever holds "/", so the form is exact.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace url::detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::string path;
  bool opaque_path = false;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The first segment of a list path ("" for the empty list).
inline std::string_view first_path_segment(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// True when a list path holds exactly one segment.
inline bool has_one_path_segment(std::string_view path) {
  return !path.empty() && path.find('/', 1) == std::string_view::npos;
}

}  // namespace url::detail
