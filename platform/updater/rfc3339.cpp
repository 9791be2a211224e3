#include "platform/updater/rfc3339.h"

#include <optional>

namespace updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Reads the text left to right. The first miss is kept as the error; every read after it does
// nothing and yields a harmless value, so the steps below need not check after each read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // A number of exactly `digits` digits within [low, high].
  int field(std::size_t digits, std::string_view name, int low, int high) {
    if (error_) return low;
    if (text_.size() - position_ < digits)
      return fail("the " + std::string(name) + " is cut off", low);
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = text_[position_ + i];
      if (!is_digit(c)) return fail("the " + std::string(name) + " is not a number", low);
      value = value * 10 + (c - '0');
    }
    position_ += digits;
    if (value < low || value > high)
      return fail("the " + std::string(name) + " is out of range", low);
    return value;
  }

  void expect(char wanted, std::string_view where) {
    if (!error_ && !take_any(wanted, wanted)) {
      fail("expected '" + std::string(1, wanted) + "' " + std::string(where), 0);
    }
  }

  // The next character when it is `a` or `b` (then taken), else nothing.
  std::optional<char> take_any(char a, char b) {
    if (error_ || position_ == text_.size()) return std::nullopt;
    const char c = text_[position_];
    if (c != a && c != b) return std::nullopt;
    ++position_;
    return c;
  }

  // The digits of a fraction as nanoseconds; digits past the ninth are read and dropped.
  std::uint32_t fraction() {
    if (error_) return 0;
    if (position_ == text_.size() || !is_digit(text_[position_])) {
      return fail("the fraction of a second is empty", 0);
    }
    std::uint32_t nanoseconds = 0;
    std::uint32_t scale = 100'000'000;
    for (; position_ < text_.size() && is_digit(text_[position_]); ++position_) {
      nanoseconds += static_cast<std::uint32_t>(text_[position_] - '0') * scale;
      scale /= 10;
    }
    return nanoseconds;
  }

  int fail(std::string message, int harmless) {
    if (!error_) error_ = std::move(message);
    return harmless;
  }
  bool done() const { return position_ == text_.size(); }
  const std::optional<std::string>& error() const { return error_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

base::Result<DateTime, std::string> parse_rfc3339(std::string_view text) {
  Reader reader(text);
  DateTime result;

  // 1. full-date = date-fullyear "-" date-month "-" date-mday
  result.year = reader.field(4, "year", 0, 9999);
  reader.expect('-', "after the year");
  result.month = reader.field(2, "month", 1, 12);
  reader.expect('-', "after the month");
  result.day = reader.field(2, "day", 1, days_in_month(result.year, result.month));

  // 2. The separator "T", in either case.
  if (!reader.take_any('T', 't')) reader.fail("expected 'T' after the date", 0);

  // 3. partial-time = time-hour ":" time-minute ":" time-second [time-secfrac]
  result.hour = reader.field(2, "hour", 0, 23);
  reader.expect(':', "after the hour");
  result.minute = reader.field(2, "minute", 0, 59);
  reader.expect(':', "after the minute");
  result.second = reader.field(2, "second", 0, 60);
  if (reader.take_any('.', '.')) result.nanosecond = reader.fraction();

  // 4. time-offset = "Z" / ("+" / "-") time-hour ":" time-minute
  if (reader.take_any('Z', 'z')) {
    result.offset_minutes = 0;
  } else if (const auto sign = reader.take_any('+', '-')) {
    const int hours = reader.field(2, "offset hour", 0, 23);
    reader.expect(':', "in the offset");
    const int minutes = reader.field(2, "offset minute", 0, 59);
    result.offset_minutes = (*sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  } else {
    reader.fail("expected an offset ('Z', '+' or '-') after the time", 0);
  }
  if (!reader.error() && !reader.done()) reader.fail("unexpected text after the offset", 0);
  if (reader.error()) return base::unexpected(*reader.error());

  // 5. A leap second exists only as the last second of a UTC day (RFC 3339, section 5.7).
  if (result.second == 60) {
    const int minute_of_day = result.hour * 60 + result.minute - result.offset_minutes;
    if ((minute_of_day % 1440 + 1440) % 1440 != 23 * 60 + 59) {
      return base::unexpected(std::string("a leap second is only allowed at 23:59:60 UTC"));
    }
  }
  return result;
}

}  // namespace updater
