// The web-platform-tests URL parsing cases, unchanged, each checked field by field.

#include <optional>

#include <gtest/gtest.h>

#include "platform/url/tests/url_fields.h"
#include "platform/url/tests/wpt_data.h"
#include "platform/url/url.h"

namespace url {
namespace {

using nlohmann::json;

std::string describe(const json& test_case) {
  return std::string("input ")
      .append(test_case["input"].dump())
      .append(" base ")
      .append(test_case["base"].dump());
}

TEST(UrlTestData, every_case_parses_or_fails_as_the_standard_says) {
  const auto data = testing::read_wpt_data("urltestdata.json");
  ASSERT_TRUE(data.has_value()) << "cannot read urltestdata.json";
  for (const json& test_case : *data) {
    std::optional<Url> base;
    if (test_case["base"].is_string()) {
      auto parsed_base = url_parse(test_case["base"].get<std::string>());
      if (!parsed_base) {
        ADD_FAILURE() << describe(test_case) << ": the base does not parse";
        continue;
      }
      base = *parsed_base;
    }
    const auto result = url_parse(test_case["input"].get<std::string>(), base ? &*base : nullptr);
    if (test_case.value("failure", false)) {
      if (result) ADD_FAILURE() << describe(test_case) << ": parsed as " << result->href();
      continue;
    }
    if (!result) {
      ADD_FAILURE() << describe(test_case) << ": failed, expected " << test_case["href"];
      continue;
    }
    const auto fields = testing::url_fields(*result);
    for (const char* name : testing::kUrlFieldNames) {
      if (!test_case.contains(name)) continue;  // "origin" is not given for every case
      const std::string actual = fields[name];
      if (actual != test_case[name]) {
        ADD_FAILURE() << describe(test_case) << ": " << name << " is " << json(actual)
                      << ", expected " << test_case[name];
      }
    }
  }
}

TEST(UrlTestData, every_result_parses_again_to_the_same_url) {
  const auto data = testing::read_wpt_data("urltestdata.json");
  ASSERT_TRUE(data.has_value()) << "cannot read urltestdata.json";
  for (const json& test_case : *data) {
    if (test_case.value("failure", false)) continue;
    std::optional<Url> base;
    if (test_case["base"].is_string()) {
      auto parsed_base = url_parse(test_case["base"].get<std::string>());
      if (parsed_base) base = *parsed_base;
    }
    const auto result = url_parse(test_case["input"].get<std::string>(), base ? &*base : nullptr);
    if (!result) continue;  // reported by the test above
    const auto again = url_parse(result->href());
    if (!again || again->href() != result->href()) {
      ADD_FAILURE() << describe(test_case) << ": " << result->href() << " parses to "
                    << (again ? again->href() : std::string("failure"));
    }
  }
}

}  // namespace
}  // namespace url
