// The rail page's colour rule (`farbe`) and initials rule (`kuerzel`) in the real engine, by the
// table of cases kept beside the page (src/tests/rail_rules_cases.json), read at run time.

#include <fstream>

#include "shell/tests/program_under_test.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using nlohmann::json;

json rail_rule_cases() {
  std::ifstream file(std::string(BM_SOURCE_ROOT) + "src/tests/rail_rules_cases.json");
  return json::parse(file, nullptr, false);
}

TEST_F(FirstStart, colour_and_initials_rules_give_the_tables_values_in_the_real_engine) {
  json cases = rail_rule_cases();
  ASSERT_TRUE(cases.is_array() && !cases.empty()) << "no cases in src/tests/rail_rules_cases.json";
  ASSERT_TRUE(eventually([] { return form_shown_with_focus_in("a"); }));

  for (const json& row : cases) {
    std::string function = row.at("fn");
    ASSERT_TRUE(function == "farbe" || function == "kuerzel") << row.dump();
    // The input goes in as an argument, never as script text.
    json got = in_page("rail", "return " + function + "(input)", {{"input", row.at("input")}});
    EXPECT_EQ(got, row.at("expected"))
        << "row \"" << row.at("name").get<std::string>() << "\": " << function << "("
        << row.at("input").dump() << ")";
  }
}

}  // namespace
}  // namespace brindlemoor::testing
