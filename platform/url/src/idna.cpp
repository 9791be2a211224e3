// Domain to ASCII over libidn2.
//
// libidn2's lookup does the work that needs Unicode tables: the UTS #46 mapping (non-transitional),
// normalisation to NFC, the validity of each code point and the CONTEXTJ rules. It also applies
// checks that the URL Standard turns off, and it refuses the symbols that UTS #46 keeps valid. We
// therefore hand it small pieces of a label, shaped so that those extra checks cannot fire, and do
// the rest ourselves:
//   - hyphen rules (CheckHyphens=false) and DNS lengths (VerifyDnsLength=false): never applied;
//   - valid symbols (idna_symbols.h): kept without asking libidn2;
//   - the Bidi Rule per label, the leading-combining-mark rule and the "xn--" rules of UTS #46
//     section 4.1: here, over whole labels;
//   - Punycode: our own, so that no label length limit applies.

#include "platform/url/src/idna.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <idn2.h>
#include <unictype.h>

#include "platform/url/src/bidi_rule.h"
#include "platform/url/src/idna_symbols.h"
#include "platform/url/src/punycode.h"
#include "platform/url/src/utf8.h"

namespace url::detail {
namespace {

// A strong right-to-left letter without joining behaviour, canonical compositions or case: padding
// it around a right-to-left piece satisfies the Bidi Rule's first and last conditions there.
constexpr char32_t kHebrewAlef = 0x05D0;
// A left-to-right starter that never composes: padding that lets a piece start with a mark.
constexpr char32_t kDigitZero = U'0';
constexpr char32_t kCombiningLongSolidusOverlay = 0x0338;

bool is_ascii(char32_t c) { return c < 0x80; }
bool is_ascii_letter(char32_t c) { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }
char32_t ascii_lower(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 0x20 : c; }

bool all_ascii(std::u32string_view text) { return std::all_of(text.begin(), text.end(), is_ascii); }
bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool starts_with_xn(std::u32string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == U'x' && ascii_lower(label[1]) == U'n' &&
         label[2] == U'-' && label[3] == U'-';
}

bool starts_with_xn(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// The mappings that must happen before the label split, or that libidn2 would refuse inside a
// non-ASCII piece: the full stops that UTS #46 maps to ".", fullwidth ASCII and the small
// hyphen-minus.
char32_t map_early(char32_t c) {
  if (c == 0x3002 || c == 0xFF61) return U'.';
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  if (c == 0xFE63) return U'-';
  return c;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// Maps one piece (one ASCII letter at most, at its start, then non-ASCII code points) through
// libidn2. The piece is padded so that libidn2's own position rules hold whatever the piece's
// place in the label: a right-to-left piece between two alefs, any other piece that starts with a
// non-ASCII code point behind a "0". Nothing when libidn2 refuses the piece.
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
                                IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  std::unique_ptr<std::uint8_t, FreeDeleter> output(raw_output);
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
    if (is_standalone_symbol(label, i)) {
      out.push_back(first);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    const bool keeps_following = is_ascii_letter(first) || !is_ascii(first) ||
                                 ((first == U'<' || first == U'=' || first == U'>') &&
                                  end < label.size() && label[end] == kCombiningLongSolidusOverlay);
    if (keeps_following) {
      while (end < label.size() && !is_ascii(label[end]) && !is_standalone_symbol(label, end)) {
        ++end;
      }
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
    ascii = "xn--" + *encoded;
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
