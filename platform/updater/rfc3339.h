#pragma once

// Date and time on the Internet (RFC 3339, section 5.6 "Internet Date/Time Format"): the
// publication date of an update manifest. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace updater {

// A date-time as written, with its offset from UTC; not converted to UTC.
struct DateTime {
  int year = 0;  // 0 to 9999
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 only for a leap second at 23:59 UTC
  std::uint32_t nanosecond = 0;
  int offset_minutes = 0;  // "Z" is 0; "-00:00" too
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// Parses "YYYY-MM-DDTHH:MM:SS[.frac](Z|+HH:MM|-HH:MM)"; "T" and "Z" in either case. Digits of the
// fraction beyond nanoseconds are read and dropped. The error says what is wrong, in English.
[[nodiscard]] base::Result<DateTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace updater
