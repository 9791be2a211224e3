#pragma once

// Small ASCII tests over labels, shared by the IDNA steps.

#include <algorithm>
#include <string_view>

namespace url::detail {

inline bool is_ascii(char32_t c) { return c < 0x80; }
inline bool is_ascii_letter(char32_t c) { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }
inline char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 0x20 : c; }

inline bool all_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), is_ascii);
}
inline bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// True when the label starts with "xn--", the letters in any case.
inline bool starts_with_xn(std::u32string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == U'x' && ascii_lower(label[1]) == U'n' &&
         label[2] == U'-' && label[3] == U'-';
}
inline bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

}  // namespace url::detail
