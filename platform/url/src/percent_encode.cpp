/*
 * Builds, at compile time, a 256-entry table that holds one bit per encode set for each byte,
 * taken from the nested rules in in_set, so that a membership test is only a shift and a mask.
 * percent_encode_append walks the bytes and writes "+" for a space when asked, "%XX" for a byte in
 * the set, and the byte itself otherwise. percent_decode turns well-formed "%XX" triples back into
 * bytes, and url::percent_decode forwards to it.
 */
#include "platform/url/src/percent_encode.h"

#include <array>
#include <cstdint>

#include "platform/url/url.h"

namespace url::detail {
namespace {

constexpr bool one_of(unsigned char byte, std::string_view bytes) {
  return bytes.find(static_cast<char>(byte)) != std::string_view::npos;
}

constexpr bool in_set(unsigned char b, EncodeSet set) {
  // The C0 test also covers 0x7F and every byte from 0x80 up, so each lead and continuation byte
  // of a non-ASCII UTF-8 sequence falls in every set.
  const bool c0 = b < 0x20 || b > 0x7E;
  const bool query = c0 || one_of(b, " \"#<>");
  const bool path = query || one_of(b, "?`{}");
  const bool userinfo = path || one_of(b, "/:;=@[\\]^|");
  const bool component = userinfo || one_of(b, "$%&+,");
  switch (set) {
    case EncodeSet::C0Control:
      return c0;
    // Fragment branches off C0Control and not off the Query chain: it lacks "#" and adds "`".
    case EncodeSet::Fragment:
      return c0 || one_of(b, " \"<>`");
    case EncodeSet::Query:
      return query;
    case EncodeSet::SpecialQuery:
      return query || b == '\'';
    case EncodeSet::Path:
      return path;
    case EncodeSet::Userinfo:
      return userinfo;
    case EncodeSet::Component:
      return component;
    case EncodeSet::FormUrlencoded:
      return component || one_of(b, "!'()~");
  }
  // Reached only for a value outside the enumerators, and such a byte counts as in the set.
  return true;
}

// One bit per set for each byte, so that the hot loops do a single table look-up.
constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    // Bit s of an entry stands for the enumerator whose value is s; FormUrlencoded is the eighth,
    // value 7, so all sets fit in a uint8_t.
    for (int s = 0; s <= static_cast<int>(EncodeSet::FormUrlencoded); ++s) {
      if (in_set(static_cast<unsigned char>(b), static_cast<EncodeSet>(s))) {
        table[b] = static_cast<std::uint8_t>(table[b] | (1u << s));
      }
    }
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kTable = make_table();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  // Example: a space (0x20) with Query (value 2) reads bit 2 of kTable[0x20], which is set, so
  // this returns true.
  return (kTable[byte] >> static_cast<int>(set)) & 1u;
}

void append_percent_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  // High nibble first: 0xE9 is written as "%E9".
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set,
                           SpaceAsPlus space_as_plus) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (space_as_plus == SpaceAsPlus::Yes && byte == ' ') {
      out.push_back('+');
    } else if (in_encode_set(byte, set)) {
      append_percent_byte(out, byte);
    } else {
      out.push_back(c);
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // i + 2 < size demands that both digits are present, so a trailing "%4" or a "%zz" is copied
    // unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      // The two digits are skipped and the output is never scanned again, so "%2541" decodes to
      // "%41" and not to "A".
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace url::detail

namespace url {

std::string percent_decode(std::string_view text) { return detail::percent_decode(text); }

}  // namespace url
