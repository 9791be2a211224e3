#pragma once

// Shell-style wildcard patterns over labels and page addresses: "*" matches any run of
// characters (the empty run too), "?" any one character, "[set]" one character of the set, where
// a set lists characters and ranges ("a-z"), "!" or "^" right after "[" negates it, a "]" right
// after the opening (and its negation) stands for itself, and a "-" first or last stands for
// itself. Every other character, the backslash included, stands for itself: there is no escape
// character ("[*]" matches a literal "*"). A pattern matches the whole text, case-sensitively.
//
// Characters are UTF-8 code points; a byte that is not part of a valid UTF-8 sequence counts as a
// character of its own that only the same byte (or "?", "*", a negated set) matches.
//
// A compiled pattern is an immutable value: copy it freely and match from any thread. Matching
// takes time proportional to pattern length times text length at worst, whatever the text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace fw::acl {

struct PatternError {
  enum class Kind {
    UnclosedSet,    // a "[" without its "]"
    ReversedRange,  // a range whose end comes before its start, such as "[z-a]"
  };
  Kind kind;
  std::size_t offset;  // byte offset of the "[" that opens the faulty set

  friend bool operator==(const PatternError&, const PatternError&) = default;
};

// A readable account of the error, for panic messages.
std::string describe(const PatternError& error);

class GlobPattern {
 public:
  // The pattern text as it was compiled.
  const std::string& text() const { return text_; }
  // Whether the pattern matches all of `subject`.
  [[nodiscard]] bool matches(std::string_view subject) const;

 private:
  friend base::Result<GlobPattern, PatternError> compile_glob_pattern(std::string_view text);

  enum class Kind { Literal, AnyOne, AnyRun, Set };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    Kind kind;
    char32_t literal = 0;       // Literal
    bool negated = false;       // Set
    std::vector<Range> ranges;  // Set
  };

  static bool token_accepts(const Token& token, char32_t character);

  std::string text_;
  std::vector<Token> tokens_;
};

// Compiles `text`; a malformed set is an error value, never a panic.
[[nodiscard]] base::Result<GlobPattern, PatternError> compile_glob_pattern(std::string_view text);

}  // namespace fw::acl
