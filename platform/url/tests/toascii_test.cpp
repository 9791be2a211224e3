// The web-platform-tests IDNA ToASCII cases, run as the browsers' test runs them: the input as the
// host of "https://" INPUT "/x".

#include <gtest/gtest.h>

#include "platform/url/getters.h"
#include "platform/url/tests/wpt_data.h"
#include "platform/url/url.h"

namespace url {
namespace {

using nlohmann::json;

TEST(ToAsciiData, every_case_gives_the_expected_host_or_fails) {
  const auto data = testing::read_wpt_data("toascii.json");
  ASSERT_TRUE(data.has_value()) << "cannot read toascii.json";
  for (const json& test_case : *data) {
    const std::string input = test_case["input"];
    const auto result = url_parse(std::string("https://").append(input).append("/x"));
    const std::string label = std::string("input ").append(json(input).dump());
    if (test_case["output"].is_null()) {
      if (result) ADD_FAILURE() << label << ": parsed as " << result->href();
      continue;
    }
    const std::string expected = test_case["output"];
    if (!result) {
      ADD_FAILURE() << label << ": failed, expected " << expected;
      continue;
    }
    EXPECT_EQ(url_host(*result), expected) << label;
    EXPECT_EQ(url_hostname(*result), expected) << label;
    EXPECT_EQ(url_pathname(*result), "/x") << label;
    EXPECT_EQ(result->href(), std::string("https://").append(expected).append("/x")) << label;
  }
}

}  // namespace
}  // namespace url
