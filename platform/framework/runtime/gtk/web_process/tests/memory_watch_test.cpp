// How a web process reads its own resident set.

#include "platform/framework/runtime/gtk/web_process/memory_watch.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace fw::gtk::web_process {
namespace {

TEST(MemoryWatch, resident_set_is_the_second_number_of_statm_in_pages) {
  struct Row {
    std::string_view statm;
    std::optional<std::uint64_t> bytes;
  };
  // Expected bytes assume 4096-byte pages: the second number times 4096. A row gives nothing when
  // the second field is missing, is not a plain unsigned number, or is too large for 64 bits
  // either before or after the multiplication.
  const Row rows[] = {
      {"123456 2560 900 10 0 4000 0\n", std::uint64_t{2560} * 4096},
      {"1 0 0 0 0 0 0", std::uint64_t{0}},
      {"5 7", std::uint64_t{7} * 4096},
      {"", std::nullopt},
      {"123456", std::nullopt},
      {" 2560 900", std::nullopt},
      {"123456 x 900", std::nullopt},
      {"123456 -1 900", std::nullopt},
      {"123456 25x0 900", std::nullopt},
      {"1 99999999999999999999 0", std::nullopt},  // beyond 64 bits
      {"1 9223372036854775807 0", std::nullopt},   // beyond 64 bits in bytes
  };
  for (const Row& row : rows) {
    // The statm text is printed in quotes on failure, so that a leading blank or a trailing
    // newline can be seen.
    EXPECT_EQ(resident_bytes(row.statm, 4096), row.bytes) << '"' << row.statm << '"';
  }
}

}  // namespace
}  // namespace fw::gtk::web_process
