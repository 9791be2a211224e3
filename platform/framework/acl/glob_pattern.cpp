#include "platform/framework/acl/glob_pattern.h"

#include <utility>

namespace fw::acl {
namespace {

// Stands for a byte outside any valid UTF-8 sequence: above every code point, one per byte value.
constexpr char32_t kStrayByteBase = 0x110000;

struct Decoded {
  char32_t character;
  std::size_t length;
};

// Decodes the UTF-8 character at `at` (at < text.size()). Overlong forms, surrogates and values
// above U+10FFFF are not characters: their first byte then stands alone.
Decoded decode_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  const Decoded stray{kStrayByteBase + lead, 1};
  if (lead < 0x80) return {lead, 1};

  std::size_t length;
  char32_t value;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return stray;
  }
  if (text.size() - at < length) return stray;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return stray;
    value = (value << 6) | (byte(at + i) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return stray;
  return {value, length};
}

}  // namespace

std::string describe(const PatternError& error) {
  const char* what = error.kind == PatternError::Kind::UnclosedSet
                         ? "unclosed \"[\""
                         : "range whose end comes before its start";
  return std::string(what) + " in the set at byte " + std::to_string(error.offset);
}

base::Result<GlobPattern, PatternError> compile_glob_pattern(std::string_view text) {
  using Kind = GlobPattern::Kind;
  GlobPattern pattern;
  pattern.text_ = std::string(text);

  std::size_t at = 0;
  while (at < text.size()) {
    const Decoded current = decode_at(text, at);
    if (current.character == U'*') {
      // A run of stars matches what one star matches; keeping one keeps matching linear.
      if (pattern.tokens_.empty() || pattern.tokens_.back().kind != Kind::AnyRun) {
        pattern.tokens_.push_back({Kind::AnyRun});
      }
      at += current.length;
      continue;
    }
    if (current.character == U'?') {
      pattern.tokens_.push_back({Kind::AnyOne});
      at += current.length;
      continue;
    }
    if (current.character != U'[') {
      pattern.tokens_.push_back({Kind::Literal, current.character});
      at += current.length;
      continue;
    }

    const std::size_t open = at;
    GlobPattern::Token set{Kind::Set};
    at += current.length;
    if (at < text.size() && (text[at] == '!' || text[at] == '^')) {
      set.negated = true;
      ++at;
    }
    bool first = true;
    bool closed = false;
    while (at < text.size()) {
      const Decoded start = decode_at(text, at);
      if (start.character == U']' && !first) {
        at += start.length;
        closed = true;
        break;
      }
      first = false;
      at += start.length;
      // "x-y" is a range unless the "-" is the set's last character.
      if (at + 1 < text.size() && text[at] == '-' && text[at + 1] != ']') {
        const Decoded end = decode_at(text, at + 1);
        if (end.character < start.character) {
          return base::unexpected(PatternError{PatternError::Kind::ReversedRange, open});
        }
        set.ranges.push_back({start.character, end.character});
        at += 1 + end.length;
      } else {
        set.ranges.push_back({start.character, start.character});
      }
    }
    if (!closed) return base::unexpected(PatternError{PatternError::Kind::UnclosedSet, open});
    pattern.tokens_.push_back(std::move(set));
  }
  return pattern;
}

bool GlobPattern::token_accepts(const Token& token, char32_t character) {
  switch (token.kind) {
    case Kind::Literal:
      return token.literal == character;
    case Kind::AnyOne:
      return true;
    case Kind::Set: {
      bool inside = false;
      for (const Range& range : token.ranges) {
        if (character >= range.first && character <= range.last) inside = true;
      }
      return inside != token.negated;
    }
    case Kind::AnyRun:
      break;
  }
  return false;
}

bool GlobPattern::matches(std::string_view subject) const {
  // Every token but a star takes exactly one character, so on a mismatch it is enough to let the
  // latest star take one character more and retry from there: earlier stars never need to.
  std::size_t token = 0;
  std::size_t at = 0;
  bool have_star = false;
  std::size_t after_star = 0;  // token index following the latest star
  std::size_t star_end = 0;    // where the text after that star's run begins

  while (at < subject.size()) {
    if (token < tokens_.size() && tokens_[token].kind == Kind::AnyRun) {
      have_star = true;
      after_star = ++token;
      star_end = at;
      continue;
    }
    const Decoded current = decode_at(subject, at);
    if (token < tokens_.size() && token_accepts(tokens_[token], current.character)) {
      ++token;
      at += current.length;
      continue;
    }
    if (!have_star) return false;
    star_end += decode_at(subject, star_end).length;
    at = star_end;
    token = after_star;
  }
  while (token < tokens_.size() && tokens_[token].kind == Kind::AnyRun) ++token;
  return token == tokens_.size();
}

}  // namespace fw::acl
