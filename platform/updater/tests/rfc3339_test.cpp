/*
 * Checks the RFC 3339 date-time parser. A valid text must yield a DateTime holding date, time,
 * nanoseconds and offset in minutes, and a malformed one must fail with a message that contains a
 * given reason. The rows cover the letter case of T and Z, fractions of any length, leap days and
 * leap seconds, and each field that can be out of range, cut off or not a number.
 */
#include "platform/updater/rfc3339.h"

#include <string>

#include <gtest/gtest.h>

namespace updater {
namespace {

TEST(Rfc3339, valid_dates_are_read_with_fraction_and_offset) {
  struct Row {
    const char* name;
    const char* text;
    DateTime expected;
  };
  // Offsets are kept in minutes: +05:30 gives 330 and -08:00 gives -480. A fraction fills
  // nanoseconds from the left, so .5 gives 500000000; digits past the ninth are dropped.
  const Row rows[] = {
      {"utc", "2024-05-01T12:30:45Z", {2024, 5, 1, 12, 30, 45, 0, 0}},
      {"lower_case_t_and_z", "2024-05-01t12:30:45z", {2024, 5, 1, 12, 30, 45, 0, 0}},
      {"positive_offset", "2024-05-01T12:30:45+05:30", {2024, 5, 1, 12, 30, 45, 0, 330}},
      {"negative_offset", "2024-05-01T12:30:45-08:00", {2024, 5, 1, 12, 30, 45, 0, -480}},
      {"fraction", "2024-05-01T12:30:45.5Z", {2024, 5, 1, 12, 30, 45, 500'000'000, 0}},
      {"nanoseconds", "2024-05-01T12:30:45.123456789Z", {2024, 5, 1, 12, 30, 45, 123'456'789, 0}},
      {"digits_past_nanoseconds_dropped",
       "2024-05-01T12:30:45.1234567891Z",
       {2024, 5, 1, 12, 30, 45, 123'456'789, 0}},
      {"leap_day", "2024-02-29T00:00:00Z", {2024, 2, 29, 0, 0, 0, 0, 0}},
      {"leap_day_of_2000", "2000-02-29T00:00:00Z", {2000, 2, 29, 0, 0, 0, 0, 0}},
      {"leap_second_utc", "2016-12-31T23:59:60Z", {2016, 12, 31, 23, 59, 60, 0, 0}},
      {"leap_second_with_offset", "2016-12-31T18:59:60-05:00", {2016, 12, 31, 18, 59, 60, 0, -300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_rfc3339(row.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*parsed, row.expected);
  }
}

TEST(Rfc3339, malformed_dates_are_refused_with_a_reason) {
  struct Row {
    const char* name;
    const char* text;
    const char* reason;
  };
  // 2000 is a leap year because it divides by 400; 1900 is not because it divides by 100 but not
  // by 400. A leap second at 12:59:60Z is refused because it is not at the end of the day. Empty
  // text already fails on the year.
  const Row rows[] = {
      {"empty", "", "year is cut off"},
      {"date_only", "2024-05-01", "expected 'T'"},
      {"space_separator", "2024-05-01 12:00:00Z", "expected 'T'"},
      {"no_offset", "2024-05-01T12:00:00", "expected an offset"},
      {"month_13", "2024-13-01T12:00:00Z", "month is out of range"},
      {"month_0", "2024-00-01T12:00:00Z", "month is out of range"},
      {"february_30", "2024-02-30T12:00:00Z", "day is out of range"},
      {"february_29_of_2023", "2023-02-29T12:00:00Z", "day is out of range"},
      {"february_29_of_1900", "1900-02-29T12:00:00Z", "day is out of range"},
      {"hour_24", "2024-05-01T24:00:00Z", "hour is out of range"},
      {"minute_60", "2024-05-01T12:60:00Z", "minute is out of range"},
      {"second_61", "2024-05-01T12:00:61Z", "second is out of range"},
      {"leap_second_not_at_day_end", "2024-05-01T12:59:60Z", "leap second"},
      {"one_digit_month", "2024-5-01T12:00:00Z", "month is not a number"},
      {"letters_in_year", "20x4-05-01T12:00:00Z", "year is not a number"},
      {"empty_fraction", "2024-05-01T12:00:00.Z", "fraction"},
      {"offset_without_colon", "2024-05-01T12:00:00+0100", "expected ':'"},
      {"offset_hour_24", "2024-05-01T12:00:00+24:00", "offset hour is out of range"},
      {"trailing_text", "2024-05-01T12:00:00Z ", "unexpected text"},
      {"cut_in_offset", "2024-05-01T12:00:00+01:", "offset minute is cut off"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_rfc3339(row.text);
    ASSERT_FALSE(parsed);
    // Reasons are matched as substrings, so a short reason such as "fraction" accepts any message
    // that contains it.
    EXPECT_NE(parsed.error().find(row.reason), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace updater
