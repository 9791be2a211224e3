/*
 * Scans UTF-8 text in pieces from decode_at, each a valid sequence or one invalid byte, so every
 * loop moves forward by at least one byte; trimming, counting, validating and repairing are loops
 * over it, and append_utf8 encodes a code point back into bytes.
 */
#include "platform/base/text.h"

#include <cstdint>

namespace base {
namespace {

struct Decoded {
  char32_t code_point;  // meaningful only when valid
  std::size_t length;   // bytes taken: the sequence, or 1 for an invalid byte
  bool valid;
};

// Decodes the character at `pos` (RFC 3629, section 4). An invalid sequence yields its first
// byte alone, so that every caller moves forward by at least one byte.
Decoded decode_at(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  // 0xC0 and 0xC1 are left out: they can only start overlong two-byte forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    minimum = 0x10000;
  } else {
    return {0, 1, false};
  }
  // A sequence cut off at the end is invalid; callers keep pos below the size, so the subtraction
  // cannot wrap.
  if (text.size() - pos < length) return {0, 1, false};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return {0, 1, false};
    // Example: the ideographic space E3 80 80 starts with 0x3, becomes 0xC0 and then 0x3000.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  // Example: ED A0 80 builds 0xD800, a surrogate; E0 80 AF builds 0x2F, below the three-byte
  // minimum 0x800: both are invalid.
  if (code_point < minimum || surrogate || code_point > 0x10FFFF) return {0, 1, false};
  return {code_point, length, true};
}

}  // namespace

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The range holds 11 code points; with the 14 cases above, 25 in all.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view text) {
  // One pass forward: decoding backwards from the end cannot tell where an invalid run begins.
  std::size_t begin = text.size();
  // begin stays at text.size() until a kept piece is seen; end is just past the last kept piece.
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    // Invalid bytes count as content, so they are kept and stop trimming. Example: for E3 80 80 FF
    // E3 80 80, begin is 3 and end 4, leaving FF.
    if (!d.valid || !is_white_space(d.code_point)) {
      if (begin == text.size()) begin = pos;
      end = pos + d.length;
    }
    pos += d.length;
  }
  // Empty or all white space: an empty view at the end of text.
  if (begin == text.size()) return text.substr(text.size());
  return text.substr(begin, end - begin);
}

std::string_view take_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
    pos += decode_at(text, pos).length;
  }
  return text.substr(0, pos);
}

std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    if (!d.valid) return false;
    pos += d.length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string valid;
  // A lower bound only: each invalid byte grows to three bytes.
  valid.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decode_at(text, pos);
    if (d.valid) {
      valid.append(text.substr(pos, d.length));
    } else {
      valid.append("\xEF\xBF\xBD");  // U+FFFD
    }
    pos += d.length;
  }
  return valid;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Example: 0x800 gives E0, then (0x800 >> 6) & 0x3F = 0x20 as A0, then 80.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace base
