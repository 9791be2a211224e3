// The share of the machine's memory that a web process may take, by the machine's memory. (That
// the engine ends a web process beyond it is tested in real windows, with a test's lower limit.)

#include "platform/framework/runtime/gtk/memory_pressure.h"

#include <gtest/gtest.h>

namespace fw::gtk {
namespace {

TEST(WebProcessMemoryLimit, a_quarter_of_the_machine_between_one_and_four_gibibytes) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  struct Row {
    const char* name;
    std::uint64_t physical_bytes;
    std::uint32_t limit_mib;
  };
  const Row rows[] = {
      {"memory unknown", 0, 1024},  {"2 GiB", 2 * kGiB, 1024},         {"6 GiB", 6 * kGiB, 1536},
      {"8 GiB", 8 * kGiB, 2048},    {"15.5 GiB", 31 * kGiB / 2, 3968}, {"24 GiB", 24 * kGiB, 4096},
      {"1 TiB", 1024 * kGiB, 4096},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(web_process_memory_limit_mib(row.physical_bytes), row.limit_mib) << row.name;
  }
}

}  // namespace
}  // namespace fw::gtk
