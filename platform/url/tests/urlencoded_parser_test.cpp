// The web-platform-tests application/x-www-form-urlencoded parsing cases.

#include <gtest/gtest.h>

#include "platform/url/tests/wpt_data.h"
#include "platform/url/url.h"

namespace url {
namespace {

using nlohmann::json;

TEST(UrlencodedParserData, every_case_reads_the_expected_pairs_in_order) {
  const auto data = testing::read_wpt_data("urlencoded-parser-data.json");
  ASSERT_TRUE(data.has_value()) << "cannot read urlencoded-parser-data.json";
  for (const json& test_case : *data) {
    const std::string input = test_case["input"];
    json pairs = json::array();
    auto reader = read_query_pairs(input);
    while (auto pair = reader.next()) pairs.push_back({pair->first, pair->second});
    if (pairs != test_case["output"]) {
      ADD_FAILURE() << "input " << json(input).dump() << ": read " << pairs.dump() << ", expected "
                    << test_case["output"].dump();
    }
  }
}

}  // namespace
}  // namespace url
