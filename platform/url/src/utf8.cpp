#include "platform/url/src/utf8.h"

#include "platform/base/text.h"

namespace url::detail {
namespace {

// The Encoding Standard's UTF-8 decoder, fed byte by byte. `emit(code_point, error)` receives each
// decoded code point, or U+FFFD with `error` set for each invalid sequence.
template <class Emit>
void decode_utf8(std::string_view bytes, Emit&& emit) {
  char32_t code_point = 0;
  int needed = 0;
  int seen = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      ++i;
      if (byte <= 0x7F) {
        emit(byte, false);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;
        needed = 2;
        code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;
        needed = 3;
        code_point = byte & 0x07;
      } else {
        emit(kReplacementCharacter, true);
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends early: report it and read this byte again as a fresh start.
      code_point = 0;
      needed = 0;
      seen = 0;
      lower = 0x80;
      upper = 0xBF;
      emit(kReplacementCharacter, true);
      continue;
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3F);
    if (++seen == needed) {
      emit(code_point, false);
      code_point = 0;
      needed = 0;
      seen = 0;
    }
  }
  if (needed != 0) emit(kReplacementCharacter, true);
}

}  // namespace

bool utf8_is_valid(std::string_view bytes) {
  bool valid = true;
  // Fast scan over ASCII first; most input is plain ASCII.
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  if (i == bytes.size()) return true;
  decode_utf8(bytes.substr(i), [&](char32_t, bool error) { valid = valid && !error; });
  return valid;
}

std::u32string utf8_decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  decode_utf8(bytes, [&](char32_t c, bool) { out.push_back(c); });
  return out;
}

std::string utf8_make_valid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  decode_utf8(bytes, [&](char32_t c, bool) { utf8_append(out, c); });
  return out;
}

void utf8_append(std::string& out, char32_t c) { base::append_utf8(out, c); }

std::string utf8_encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) utf8_append(out, c);
  return out;
}

}  // namespace url::detail
