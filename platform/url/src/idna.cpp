// Domain to ASCII over libidn2.
//
// libidn2's lookup does the work that needs Unicode tables: the UTS #46 mapping (non-transitional),
// normalisation to NFC, the validity of each code point and the CONTEXTJ rules. It also applies
// checks that the URL Standard turns off, and it refuses the symbols that UTS #46 keeps valid. We
// therefore hand it small pieces of a label, shaped so that those extra checks cannot fire, and do
// the rest ourselves:
//   - hyphen rules (CheckHyphens=false) and DNS lengths (VerifyDnsLength=false): never applied
//     (a piece that libidn2 finds too long for DNS is cut in two, idna_piece.cpp);
//   - valid symbols (idna_symbols.h): kept without asking libidn2;
//   - the Bidi Rule per label, the leading-combining-mark rule and the "xn--" rules of UTS #46
//     section 4.1: here, over whole labels;
//   - Punycode: our own, so that no label length limit applies.

#include "platform/url/src/idna.h"

#include <algorithm>

#include <unictype.h>

#include "platform/url/src/bidi_rule.h"
#include "platform/url/src/idna_piece.h"
#include "platform/url/src/idna_symbols.h"
#include "platform/url/src/idna_text.h"
#include "platform/url/src/punycode.h"
#include "platform/url/src/utf8.h"

namespace url::detail {
namespace {

constexpr char32_t kCombiningLongSolidusOverlay = 0x0338;

// The mappings that must happen before the label split, or that libidn2 would refuse inside a
// non-ASCII piece: the full stops that UTS #46 maps to ".", fullwidth ASCII and the small
// hyphen-minus.
char32_t map_early(char32_t c) {
  if (c == 0x3002 || c == 0xFF61) return U'.';
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0xFE63) return U'-';
  return c;
}

// True for "<", "=" or ">" that U+0338 follows, ignorable code points aside: together they
// normalise to a single code point.
bool composes_with_next_mark(std::u32string_view label, std::size_t at) {
  const char32_t c = label[at];
  if (c != U'<' && c != U'=' && c != U'>') return false;
  std::size_t next = at + 1;
  while (next < label.size() && is_ignorable(label[next])) ++next;
  return next < label.size() && label[next] == kCombiningLongSolidusOverlay;
}

// UTS #46 steps 1 and 2 (map, normalise) and the code point validity of step 4 for one label.
// The label is cut into pieces at places where the steps cannot see across: before every ASCII
// code point (none composes with what precedes it, none joins), after every ASCII code point that
// is not a letter (none composes with what follows; "<", "=" and ">" with U+0338 do, so they stay
// with it), and around valid symbols. ASCII pieces only need lower case and symbols stay as they
// are; the other pieces go through libidn2.
std::optional<std::u32string> map_label(std::u32string_view label) {
  std::u32string out;
  std::size_t i = 0;
  while (i < label.size()) {
    const char32_t first = label[i];
    if (auto symbol = symbol_piece(label, i)) {
      out += symbol->mapped;
      i += symbol->length;
      continue;
    }
    std::size_t end = i + 1;
    if (is_ascii_letter(first) || !is_ascii(first) || composes_with_next_mark(label, i)) {
      while (end < label.size() && !is_ascii(label[end]) && !symbol_piece(label, end)) ++end;
    }
    const std::u32string_view piece = label.substr(i, end - i);
    if (all_ascii(piece)) {
      for (char32_t c : piece) out.push_back(ascii_lower(c));
    } else {
      auto mapped = map_piece(piece);
      if (!mapped) return std::nullopt;
      out += *mapped;
    }
    i = end;
  }
  return out;
}

bool starts_with_mark(std::u32string_view label) {
  return !label.empty() && uc_is_general_category(label.front(), UC_CATEGORY_M);
}

// UTS #46 step 4 for one label, then ToASCII's Punycode step: the label's ASCII form.
std::optional<std::string> process_label(std::u32string_view label) {
  auto mapped = map_label(label);
  if (!mapped) return std::nullopt;
  std::string ascii;
  std::u32string unicode;
  if (all_ascii(*mapped)) {
    ascii.assign(mapped->begin(), mapped->end());
    if (!starts_with_xn(*mapped)) return ascii;
    // An A-label: it must decode to a non-ASCII label that is already mapped and normalised.
    auto decoded = punycode_decode(std::string_view(ascii).substr(4));
    if (!decoded || decoded->empty() || all_ascii(*decoded)) return std::nullopt;
    const auto remapped = map_label(*decoded);
    if (!remapped || *remapped != *decoded) return std::nullopt;
    unicode = std::move(*decoded);
  } else {
    // "xn--" followed by non-ASCII code points is no A-label and no U-label.
    if (starts_with_xn(*mapped)) return std::nullopt;
    auto encoded = punycode_encode(*mapped);
    if (!encoded) return std::nullopt;
    ascii = "xn--";
    ascii += *encoded;
    unicode = std::move(*mapped);
  }
  // Validity criteria without CheckHyphens: no "xn--" at the start, no leading combining mark,
  // and the Bidi Rule.
  if (starts_with_xn(unicode) || starts_with_mark(unicode) || !satisfies_bidi_rule(unicode)) {
    return std::nullopt;
  }
  return ascii;
}

// The URL Standard's shortcut: an ASCII domain without "xn--" labels only needs lower case.
bool is_plain_ascii_domain(std::string_view domain) {
  if (!all_ascii(domain)) return false;
  std::size_t start = 0;
  while (start <= domain.size()) {
    std::size_t dot = domain.find('.', start);
    if (dot == std::string_view::npos) dot = domain.size();
    if (starts_with_xn(domain.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_plain_ascii_domain(domain)) {
    result.assign(domain);
    for (char& c : result) c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    if (result.empty()) return std::nullopt;
    return result;
  }

  // Map the full stops early, then split into labels.
  std::u32string text = utf8_decode(domain);
  std::transform(text.begin(), text.end(), text.begin(), map_early);
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find(U'.', start);
    const bool last = dot == std::u32string::npos;
    if (last) dot = text.size();
    auto label = process_label(std::u32string_view(text).substr(start, dot - start));
    if (!label) return std::nullopt;
    result += *label;
    if (last) break;
    result.push_back('.');
    start = dot + 1;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace url::detail
