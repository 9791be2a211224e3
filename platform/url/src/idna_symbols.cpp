#include "platform/url/src/idna_symbols.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include <unicase.h>
#include <unictype.h>
#include <uninorm.h>

#include "platform/url/src/idna_piece.h"

namespace url::detail {
namespace {

std::u32string normalize(uninorm_t form, std::u32string_view text) {
  std::array<std::uint32_t, 32> buffer{};
  std::size_t length = buffer.size();
  std::uint32_t* result = u32_normalize(form, reinterpret_cast<const std::uint32_t*>(text.data()),
                                        text.size(), buffer.data(), &length);
  if (result == nullptr) return {};
  std::u32string out(result, result + length);
  if (result != buffer.data()) std::free(result);
  return out;
}

bool is_symbol_category(char32_t c) {
  return uc_is_general_category(c, UC_CATEGORY_S) || uc_is_general_category(c, UC_CATEGORY_P) ||
         uc_is_general_category(c, UC_CATEGORY_No) || uc_is_general_category(c, UC_CATEGORY_Nl) ||
         uc_is_general_category(c, UC_CATEGORY_Me);
}

// Symbols that UTS #46 disallows: the replacement characters, the ideographic description
// characters and the Mongolian soft hyphen; and the ideographic full stop, which it maps to ".".
bool is_disallowed_symbol(char32_t c) {
  return c == 0xFFFC || c == 0xFFFD || (c >= 0x2FF0 && c <= 0x2FFB) || c == 0x1806 || c == 0x3002;
}

// Letters that IDNA2008 disallows by name (RFC 5892, section 2.6) and UTS #46 keeps: the Arabic
// tatweel, the NKo lajanyalan and the vertical kana and ideographic repeat marks.
bool is_idna2008_exception_kept(char32_t c) {
  return c == 0x0640 || c == 0x07FA || (c >= 0x3031 && c <= 0x3035) || c == 0x303B;
}

// The UTS #46 mapping of a symbol-like code point: NFKC, then lower case; nothing unless every
// code point of it is ASCII other than ".", or a valid symbol.
std::optional<std::u32string> map_symbol(char32_t c) {
  if (is_idna2008_exception_kept(c)) return std::u32string(1, c);
  if (c < 0x80 || !is_symbol_category(c) || is_disallowed_symbol(c)) return std::nullopt;
  std::u32string mapped = normalize(UNINORM_NFKC, std::u32string_view(&c, 1));
  if (mapped.empty()) return std::nullopt;
  for (char32_t& m : mapped) {
    m = uc_tolower(m);
    if (m == U'.' || (m >= 0x80 && !is_valid_symbol(m))) return std::nullopt;
  }
  return mapped;
}

}  // namespace

bool is_nfkc_stable(char32_t c) {
  return normalize(UNINORM_NFKC, std::u32string_view(&c, 1)) == std::u32string(1, c);
}

bool is_ignorable(char32_t c) {
  return c != 0x200C && c != 0x200D && uc_is_property_default_ignorable_code_point(c);
}

bool is_valid_symbol(char32_t c) {
  if (is_idna2008_exception_kept(c)) return true;
  if (c < 0x80 || !is_symbol_category(c) || is_disallowed_symbol(c)) return false;
  return uc_tolower(c) == c &&
         normalize(UNINORM_NFKC, std::u32string_view(&c, 1)) == std::u32string(1, c);
}

std::optional<SymbolPiece> symbol_piece(std::u32string_view label, std::size_t at) {
  auto mapped = map_symbol(label[at]);
  if (!mapped) return std::nullopt;
  // The combining marks that follow once the mapping has removed the ignorables between them.
  std::u32string sequence(1, mapped->back());
  bool composes = false;
  bool stable = true;
  std::size_t end = at + 1;
  for (; end < label.size(); ++end) {
    const char32_t c = label[end];
    if (is_ignorable(c)) continue;
    if (!uc_is_general_category(c, UC_CATEGORY_M)) break;
    composes = composes || uc_composition(mapped->back(), c) != 0;
    // Only marks that the mapping keeps may be normalised with the symbol here (U+0345 maps to
    // iota, a letter).
    stable = stable && uc_toupper(c) == c && is_nfkc_stable(c);
    sequence.push_back(c);
  }
  if (!composes) return SymbolPiece{std::move(*mapped), 1};
  // The marks combine with the symbol: the piece is the whole sequence, which must normalise to a
  // valid symbol and marks that libidn2 accepts on their own.
  const std::u32string composed = normalize(UNINORM_NFC, sequence);
  if (!stable || mapped->size() != 1 || composed.empty() || !is_valid_symbol(composed[0])) {
    return std::nullopt;
  }
  std::u32string result(1, composed[0]);
  if (composed.size() > 1) {
    const auto marks = map_piece(std::u32string_view(composed).substr(1));
    if (!marks) return std::nullopt;
    result += *marks;
  }
  return SymbolPiece{std::move(result), end - at};
}

}  // namespace url::detail
