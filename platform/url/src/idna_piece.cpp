// One label piece through libidn2 (see idna.cpp for why pieces).

#include "platform/url/src/idna_piece.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <idn2.h>
#include <unictype.h>
#include <uninorm.h>

#include "platform/url/src/bidi_rule.h"
#include "platform/url/src/idna_symbols.h"
#include "platform/url/src/idna_text.h"
#include "platform/url/src/punycode.h"
#include "platform/url/src/utf8.h"

namespace url::detail {
namespace {

// A strong right-to-left letter without joining behaviour, canonical compositions or case: padding
// it around a right-to-left piece satisfies the Bidi Rule's first and last conditions there.
constexpr char32_t kHebrewAlef = 0x05D0;
// A left-to-right starter that never composes: padding that lets a piece start with a mark.
constexpr char32_t kDigitZero = U'0';

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

bool is_hangul_jamo(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}

// A place inside a piece where it can be cut in two without changing what the mapping,
// normalisation and the joiner rules make of it: between two letters that NFKC leaves alone, that
// do not compose (Hangul jamo do) and, when the piece holds a joiner, that do not join.
std::optional<std::size_t> find_cut(std::u32string_view piece) {
  const bool has_joiner = piece.find_first_of(U"\u200C\u200D") != std::u32string_view::npos;
  auto can_cut_before = [&](std::size_t k) {
    const char32_t a = piece[k - 1];
    const char32_t b = piece[k];
    if (!uc_is_general_category(a, UC_CATEGORY_L) || !uc_is_general_category(b, UC_CATEGORY_L)) {
      return false;
    }
    if (is_hangul_jamo(a) || is_hangul_jamo(b) || uc_composition(a, b) != 0) return false;
    if (!is_nfkc_stable(a) || !is_nfkc_stable(b)) return false;
    return !has_joiner ||
           (uc_joining_type(a) == UC_JOINING_TYPE_U && uc_joining_type(b) == UC_JOINING_TYPE_U);
  };
  // Nearest to the middle, so that both halves shrink.
  const std::size_t middle = piece.size() / 2;
  for (std::size_t distance = 0; distance < piece.size(); ++distance) {
    if (middle >= distance && middle - distance >= 1 && can_cut_before(middle - distance)) {
      return middle - distance;
    }
    if (middle + distance < piece.size() && middle + distance >= 1 &&
        can_cut_before(middle + distance)) {
      return middle + distance;
    }
  }
  return std::nullopt;
}

// NOTE: libidn2 refuses a piece whose A-label exceeds 63 bytes; the URL Standard sets no such
// limit (VerifyDnsLength=false), so such a piece is mapped in two halves.
std::optional<std::u32string> map_long_piece(std::u32string_view piece) {
  const auto cut = find_cut(piece);
  if (!cut) return std::nullopt;
  auto front = map_piece(piece.substr(0, *cut));
  auto back = map_piece(piece.substr(*cut));
  if (!front || !back) return std::nullopt;
  return *front + *back;
}

}  // namespace

// The piece is padded so that libidn2's position rules hold whatever the piece's place in the
// label: a right-to-left piece between two alefs, any other piece that starts with a non-ASCII
// code point behind a "0". A piece whose A-label would be longer than DNS allows is cut in two.
std::optional<std::u32string> map_piece(std::u32string_view piece) {
  const bool right_to_left = std::any_of(piece.begin(), piece.end(), is_right_to_left);
  const bool padded_front = right_to_left || !is_ascii(piece.front());
  std::u32string padded;
  if (padded_front) padded.push_back(right_to_left ? kHebrewAlef : kDigitZero);
  padded += piece;
  if (right_to_left) padded.push_back(kHebrewAlef);

  const std::string input = utf8_encode(padded);
  std::uint8_t* raw_output = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(input.c_str()), &raw_output,
                                IDN2_NONTRANSITIONAL);
  std::unique_ptr<std::uint8_t, FreeDeleter> output(raw_output);
  if (rc == IDN2_TOO_BIG_LABEL || rc == IDN2_PUNYCODE_BIG_OUTPUT || rc == IDN2_TOO_BIG_DOMAIN) {
    return map_long_piece(piece);
  }
  if (rc != IDN2_OK || !output) return std::nullopt;
  const std::string_view ascii(reinterpret_cast<const char*>(output.get()));
  // NOTE: a code point that maps to a text with a full stop would need the label split again;
  // UTS #46 allows that, libidn2 refuses most such code points, and we refuse the rest.
  if (ascii.find('.') != std::string_view::npos) return std::nullopt;

  std::u32string mapped;
  if (starts_with_xn(ascii)) {
    auto decoded = punycode_decode(ascii.substr(4));
    if (!decoded) return std::nullopt;
    mapped = std::move(*decoded);
  } else {
    mapped.assign(ascii.begin(), ascii.end());
  }
  if (right_to_left) {
    if (mapped.size() < 2 || mapped.front() != kHebrewAlef || mapped.back() != kHebrewAlef) {
      return std::nullopt;
    }
    return mapped.substr(1, mapped.size() - 2);
  }
  if (padded_front) {
    if (mapped.empty() || mapped.front() != kDigitZero) return std::nullopt;
    mapped.erase(0, 1);
  }
  return mapped;
}

}  // namespace url::detail
