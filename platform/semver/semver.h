#pragma once

// Semantic Versioning 2.0.0 (https://semver.org): parsing, canonical text and ordering.
// Pure functions; any thread. A text that is not a version is an error value.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, in order
  std::vector<std::string> build;  // build metadata identifiers, in order

  // Canonical text: "1.2.3", "-" pre-release joined by ".", "+" build joined by ".".
  std::string to_string() const;
  friend bool operator==(const Version&, const Version&) = default;
};

struct ParseError {
  std::string message;
};

// Parses a version text strictly by the grammar of SemVer 2.0.0 (no "v" prefix, no blanks).
[[nodiscard]] base::Result<Version, ParseError> parse_version(std::string_view text);

// SemVer precedence: major, minor, patch, then pre-release; build metadata ignored.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

// Precedence, then build metadata when all else is equal: none lowest; identifiers left to right,
// two all-digit ones by value (leading zeros disregarded, then the longer text greater), an
// all-digit one lower than any other, others in ASCII order; more identifiers greater.
std::strong_ordering compare_with_build(const Version& a, const Version& b);

}  // namespace semver
