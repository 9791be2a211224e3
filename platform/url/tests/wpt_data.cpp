#include "platform/url/tests/wpt_data.h"

#include <fstream>
#include <sstream>

namespace url::testing {
namespace {

bool read_escape(const std::string& text, std::size_t at, unsigned& value) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return false;
  value = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Rewrites "\uXXXX" escapes of unpaired surrogates as "\uFFFD"; paired ones stay.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out.push_back(text[i++]);
      continue;
    }
    unsigned value = 0;
    if (!read_escape(text, i, value)) {
      // Any other escape: copy the backslash and the escaped character together.
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    unsigned low = 0;
    if (value >= 0xD800 && value <= 0xDBFF && read_escape(text, i + 6, low) && low >= 0xDC00 &&
        low <= 0xDFFF) {
      out.append(text, i, 12);
      i += 12;
    } else if (value >= 0xD800 && value <= 0xDFFF) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out.append(text, i, 6);
      i += 6;
    }
  }
  return out;
}

}  // namespace

std::optional<nlohmann::json> read_wpt_data(const std::string& name) {
  const std::string path =
      std::string(BM_SOURCE_ROOT).append("platform/url/tests/data/").append(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::stringstream contents;
  contents << file.rdbuf();
  auto json = nlohmann::json::parse(replace_lone_surrogates(contents.str()), nullptr, false);
  if (!json.is_array()) return std::nullopt;  // also a parse error
  for (const auto& test_case : json) {
    if (!test_case.is_object()) return std::nullopt;
  }
  return json;
}

}  // namespace url::testing
