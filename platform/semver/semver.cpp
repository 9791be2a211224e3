/*
 * Parses Semantic Versioning text into a Version of three numbers with pre-release and build
 * identifier lists, prints one back, and orders versions. parse_version cuts the text at the first
 * "+" and the first "-" before it, reads the three core numbers with read_core_number and the two
 * tails with read_identifiers, and stops at the first error, whose message gives a position in the
 * whole text. compare_precedence ignores build metadata; compare_with_build consults it only when
 * precedence ties.
 */
#include "platform/semver/semver.h"

#include <algorithm>
#include <limits>

namespace semver {
namespace {

// Semantic Versioning 2.0.0, "Backus–Naur Form Grammar for Valid SemVer Versions".

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text is not all digits, although std::all_of alone would answer true for it.
bool is_all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// Positions are zero-based indexes into the whole version text: "1.x.3" gives "unexpected
// character in version number at position 2".
ParseError error_at(std::string_view what, std::size_t position) {
  return {std::string(what) + " at position " + std::to_string(position)};
}

enum class Piece { PreRelease, Build };

// `offset`, here and below, is where the piece starts in the whole text (for messages).
base::Result<std::uint64_t, ParseError> read_core_number(std::string_view text,
                                                         std::size_t offset) {
  if (text.empty()) return base::unexpected(error_at("empty version number", offset));
  // Characters are checked before the leading zero, so "0a" reports the character rather than the
  // zero.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_digit(text[i])) {
      return base::unexpected(error_at("unexpected character in version number", offset + i));
    }
  }
  // A lone "0" is accepted; "01" is refused at the number's first character.
  if (text.size() > 1 && text[0] == '0') {
    return base::unexpected(error_at("leading zero in version number", offset));
  }
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Dividing before comparing keeps the check itself from overflowing: with 1844674407370955161
    // read so far, digit 5 still fits (yielding the largest uint64_t) but digit 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return base::unexpected(error_at("version number too large", offset));
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits a dot-separated identifier list; every identifier must be non-empty and alphanumeric
// with hyphens. Numeric pre-release identifiers must not carry leading zeros; build identifiers
// may.
base::Result<std::vector<std::string>, ParseError> read_identifiers(std::string_view text,
                                                                    std::size_t offset,
                                                                    Piece piece) {
  // Only the wording of the messages depends on the piece; the leading-zero check below also does.
  const char* what = piece == Piece::PreRelease ? "pre-release" : "build metadata";
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    // With no dot left, the identifier runs to the end of the piece.
    const std::string_view identifier =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Covers an empty piece ("1.0.0-"), a doubled dot and a trailing dot: "1.0.0-a..b" reports
    // position 8.
    if (identifier.empty()) {
      return base::unexpected(
          error_at(std::string("empty ") + what + " identifier", offset + start));
    }
    for (std::size_t i = 0; i < identifier.size(); ++i) {
      if (!is_identifier_character(identifier[i])) {
        return base::unexpected(
            error_at(std::string("unexpected character in ") + what, offset + start + i));
      }
    }
    // "0" and "0a" pass, "01" fails; build identifiers skip this check.
    if (piece == Piece::PreRelease && identifier.size() > 1 && identifier[0] == '0' &&
        is_all_digits(identifier)) {
      return base::unexpected(
          error_at("leading zero in numeric pre-release identifier", offset + start));
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

// Both texts must be digits without leading zeros; then equal lengths compare character by
// character as numbers do, so numbers of any length compare without conversion.
std::strong_ordering compare_digit_texts(std::string_view a, std::string_view b) {
  // Equal-length digit texts order as numbers do; a longer one (without leading zeros) is larger.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

// All zeros yields empty text, which compare_digit_texts ranks below any non-empty digits, that
// is, as zero.
std::string_view strip_leading_zeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Numeric identifiers rank below alphanumeric ones, numbers by value and others by byte order: "2"
// < "11" < "a" < "b".
std::strong_ordering compare_pre_release_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_all_digits(a);
  const bool b_numeric = is_all_digits(b);
  if (a_numeric && b_numeric) return compare_digit_texts(a, b);
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_all_digits(a);
  const bool b_numeric = is_all_digits(b);
  // Build identifiers may keep leading zeros, so "7" and "007" tie by value and the longer text
  // then ranks higher; distinct digit texts never compare equal.
  if (a_numeric && b_numeric) {
    if (auto by_value = compare_digit_texts(strip_leading_zeros(a), strip_leading_zeros(b));
        by_value != 0) {
      return by_value;
    }
    return a.size() <=> b.size();
  }
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

template <class Compare>
std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b, Compare compare) {
  // When one list is a prefix of the other, the shorter ranks lower: "alpha" < "alpha.1".
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compare(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

// The lead character precedes only the first identifier; an empty list appends nothing, not even
// the lead.
void append_joined(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += identifiers[i];
  }
}

}  // namespace

std::string Version::to_string() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  append_joined(out, '-', pre);
  append_joined(out, '+', build);
  return out;
}

base::Result<Version, ParseError> parse_version(std::string_view text) {
  // 1. Build metadata follows the first "+"; pre-release the first "-" before it (a "-" inside
  //    the pre-release or the build metadata is an identifier character).
  const std::size_t plus = text.find('+');
  const std::string_view before_build = text.substr(0, plus);
  const std::size_t minus = before_build.find('-');
  const std::string_view core = before_build.substr(0, minus);

  // 2. The version core: exactly three numbers separated by dots.
  std::uint64_t numbers[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.', start);
    const bool last = i == 2;
    if (!last && dot == std::string_view::npos) {
      // The position is the end of the core, where the missing number should follow.
      return base::unexpected(error_at("version core needs three numbers", core.size()));
    }
    if (last && dot != std::string_view::npos) {
      return base::unexpected(error_at("version core has more than three numbers", dot));
    }
    const std::string_view number = core.substr(start, last ? std::string_view::npos : dot - start);
    // The core starts the text, so offsets inside it are already positions in the whole text.
    auto value = read_core_number(number, start);
    if (!value) return base::unexpected(std::move(value).error());
    numbers[i] = *value;
    start = dot + 1;
  }

  Version version{numbers[0], numbers[1], numbers[2], {}, {}};
  // 3. The optional pre-release and build metadata, each a non-empty identifier list.
  if (minus != std::string_view::npos) {
    // The offsets passed here are positions in the whole text because before_build and text both
    // start at its first character.
    auto pre = read_identifiers(before_build.substr(minus + 1), minus + 1, Piece::PreRelease);
    if (!pre) return base::unexpected(std::move(pre).error());
    version.pre = std::move(*pre);
  }
  if (plus != std::string_view::npos) {
    auto build = read_identifiers(text.substr(plus + 1), plus + 1, Piece::Build);
    if (!build) return base::unexpected(std::move(build).error());
    version.build = std::move(*build);
  }
  return version;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  // Semantic Versioning 2.0.0, item 11.
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A version with a pre-release ranks below the same version without one.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return compare_lists(a.pre, b.pre, compare_pre_release_identifier);
}

std::strong_ordering compare_with_build(const Version& a, const Version& b) {
  // Build metadata only breaks ties, so versions differing in precedence keep their order whatever
  // their build.
  if (auto order = compare_precedence(a, b); order != 0) return order;
  // No build metadata ranks lowest, which the list comparison gives: the shorter list is less.
  return compare_lists(a.build, b.build, compare_build_identifier);
}

}  // namespace semver
