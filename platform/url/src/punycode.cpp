// Punycode (RFC 3492, sections 6.1 to 6.3).

#include "platform/url/src/punycode.h"

#include <cstdint>
#include <limits>

namespace url::detail {
namespace {

constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTmin = 1;
constexpr std::uint32_t kTmax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();

// Bias adaptation: the first delta is divided by 700 and later ones are halved, then delta /
// num_points is added, and each loop step divides by 35 and adds 36 to k while delta is above 455.
// Example: delta 1000, first_time, num_points 1 gives 1, then 2, and returns 36 * 2 / 40 = 1.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t num_points, bool first_time) {
  delta = first_time ? delta / kDamp : delta / 2;
  delta += delta / num_points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTmin) * kTmax) / 2) {
    delta /= kBase - kTmin;
    k += kBase;
  }
  return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias into the range 1 to 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTmin;
  if (k >= bias + kTmax) return kTmax;
  return k - bias;
}

// 0-25 map to "a"-"z" and 26-35 map to "0"-"9".
char encode_digit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + d - 26); }

int decode_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

}  // namespace

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string output;
  // Copy the basic code points, then a delimiter when there were any.
  for (char32_t c : input) {
    if (c < 0x80) output.push_back(static_cast<char>(c));
  }
  // Basic code points already sit in the output, so they count as handled from the start.
  const auto basic = static_cast<std::uint32_t>(output.size());
  std::uint32_t handled = basic;
  if (basic > 0) output.push_back('-');

  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    // The smallest code point not yet handled.
    std::uint32_t m = kMaxInt;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // Checks, before multiplying, that adding (m - n) * (handled + 1) keeps delta within 32 bits.
    if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (char32_t c : input) {
      // delta counts every code point below n, and a wrap to zero signals an overflow.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      // Write delta as a generalised variable-length integer.
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        // Each digit carries t plus the remainder modulo 36 - t, and q keeps the quotient for the
        // next digit.
        output.push_back(encode_digit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      output.push_back(encode_digit(q));
      // handled == basic is true only for the first non-basic code point, the one that gets the
      // strong damping.
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string output;
  for (char c : input) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
  }
  // Everything before the last delimiter is copied as it stands.
  std::size_t in = 0;
  // Only the last "-" is the delimiter: "-> $1.00 <--" copies "-> $1.00 <-" as basic code points.
  const std::size_t delimiter = input.rfind('-');
  if (delimiter != std::string_view::npos) {
    for (std::size_t i = 0; i < delimiter; ++i)
      output.push_back(static_cast<unsigned char>(input[i]));
    in = delimiter + 1;
  }

  std::uint32_t n = kInitialN;
  std::uint32_t i = 0;
  std::uint32_t bias = kInitialBias;
  while (in < input.size()) {
    // Read one generalised variable-length integer into i.
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      // A digit at or above the threshold asks for another digit, so running out of input here
      // means a truncated integer.
      if (in >= input.size()) return std::nullopt;
      const int digit = decode_digit(input[in++]);
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<std::uint32_t>(digit);
      if (d > (kMaxInt - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > kMaxInt / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    // length counts the output after the insertion: i / length advances n, and i % length is the
    // insertion index.
    const auto length = static_cast<std::uint32_t>(output.size() + 1);
    bias = adapt(i - old_i, length, old_i == 0);
    if (i / length > kMaxInt - n) return std::nullopt;
    n += i / length;
    i %= length;
    // Refuses a basic code point, a surrogate or a value above U+10FFFF in the encoded part.
    if (n < 0x80 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    output.insert(output.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return output;
}

}  // namespace url::detail
