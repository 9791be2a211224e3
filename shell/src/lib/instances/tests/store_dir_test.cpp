/*
 * Tests choose_store_dir, which picks the store folder from the raw value of a variable and a
 * fallback function, and env_value_raw, which reads a variable. The fallback here records whether
 * it was called. The rows show it is called only when the value is unset or empty. Any other
 * value, blanks and non-UTF-8 bytes included, becomes the path byte for byte.
 */
#include "shell/src/lib/instances/store_dir.h"

#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace brindlemoor {
namespace {

struct DirCase {
  const char* name;
  std::optional<std::string> raw;
  std::optional<std::filesystem::path> fallback;
  std::optional<std::filesystem::path> expected;
  // fallback_asked says whether the framework folder must be requested for this row.
  bool fallback_asked;
};

TEST(StoreDir, rule_table) {
  const std::filesystem::path config = "/home/u/.config/de.brindlemoor.desktop";
  const std::vector<DirCase> cases = {
      {"unset_takes_the_framework_folder", std::nullopt, config, config, true},
      {"empty_counts_as_unset", "", config, config, true},
      {"unset_and_no_framework_folder_gives_nothing", std::nullopt, std::nullopt, std::nullopt,
       true},
      {"empty_and_no_framework_folder_gives_nothing", "", std::nullopt, std::nullopt, true},
      {"absolute_value_wins", "/srv/bm", config, std::filesystem::path("/srv/bm"), false},
      {"value_wins_even_without_framework_folder", "/srv/bm", std::nullopt,
       std::filesystem::path("/srv/bm"), false},
      {"blanks_are_a_value_and_not_trimmed", "  ", config, std::filesystem::path("  "), false},
      {"relative_value_stays_relative", "conf/bm", config, std::filesystem::path("conf/bm"), false},
      {"surrounding_space_kept", " /srv/bm\n", config, std::filesystem::path(" /srv/bm\n"), false},
      {"non_utf8_bytes_kept", "/srv/\xFF\xFE", config, std::filesystem::path("/srv/\xFF\xFE"),
       false},
  };
  for (const auto& c : cases) {
    bool asked = false;
    const auto fallback = [&]() {
      asked = true;
      return c.fallback;
    };
    // The string_view points into c.raw, which outlives the call.
    std::optional<std::string_view> raw;
    if (c.raw) raw = *c.raw;
    EXPECT_EQ(choose_store_dir(raw, fallback), c.expected) << c.name;
    EXPECT_EQ(asked, c.fallback_asked) << c.name;
  }
}

// Setting, emptying and unsetting between reads shows the value is not cached, and that
// env_value_raw keeps empty apart from unset; choose_store_dir treats the two alike.
TEST(StoreDir, the_variable_is_read_anew_at_every_call) {
  ASSERT_EQ(::setenv("BM_STORE_DIR_TEST_VARIABLE", "/first", 1), 0);
  EXPECT_EQ(env_value_raw("BM_STORE_DIR_TEST_VARIABLE"), "/first");
  ASSERT_EQ(::setenv("BM_STORE_DIR_TEST_VARIABLE", "", 1), 0);
  EXPECT_EQ(env_value_raw("BM_STORE_DIR_TEST_VARIABLE"), "");
  ASSERT_EQ(::unsetenv("BM_STORE_DIR_TEST_VARIABLE"), 0);
  EXPECT_EQ(env_value_raw("BM_STORE_DIR_TEST_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace brindlemoor
