/*
 * Checks that a Result tells values from errors and that reading the wrong side panics.
 */
#include "platform/base/result.h"

#include <string>

#include <gtest/gtest.h>

namespace base {
namespace {

Result<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return unexpected(std::string("not a digit"));
  // The int converts to a value Result; the error above goes through unexpected.
  return c - '0';
}

TEST(Result, value_and_error_are_told_apart) {
  auto good = parse_digit('7');
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "not a digit");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, reading_the_value_of_an_error_panics) {
  auto bad = parse_digit('x');
  EXPECT_THROW((void)bad.value(), Panic);
  // Default-constructed, a void Result is a success.
  Result<void, std::string> fine;
  EXPECT_THROW((void)fine.error(), Panic);
}

}  // namespace
}  // namespace base
