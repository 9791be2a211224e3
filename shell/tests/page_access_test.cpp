// Who may call what, in real windows: the rail page (the program's own, on app://localhost) may
// subscribe to events and ask for the view; an instance page from 127.0.0.1 has the same page API
// object but is refused both.

#include "shell/tests/program_under_test.h"
#include "shell/tests/start_states.h"
#include "shell/tests/test_sites.h"
#include "shell/tests/window_driver.h"

namespace brindlemoor::testing {
namespace {

using nlohmann::json;

// Both requests, each answer or refusal as the page received it.
constexpr std::string_view kBothRequests = R"(
  const shell = window.__SHELL__;
  const answers = {api: typeof shell};
  try {
    await shell.event.listen('view', () => {});
    answers.listen = 'answered';
  } catch (refusal) {
    answers.listen = {refused: refusal};
  }
  try {
    answers.get_view = await shell.core.invoke('get_view');
  } catch (refusal) {
    answers.get_view = {refused: refusal};
  }
  return answers;)";

TEST_F(StoredInstances, rail_page_is_answered_where_an_instance_page_is_refused) {
  std::string eins = instance_label(kEinsId);
  ASSERT_TRUE(eventually([&] { return page_loaded(eins, "Eins"); }));
  ASSERT_TRUE(eventually([] { return rail_state()["buttons"].size() == 3; }));

  json rail = in_page("rail", kBothRequests);
  EXPECT_EQ(rail["api"], "object");
  EXPECT_EQ(rail["listen"], "answered");
  EXPECT_EQ(rail["get_view"], json::parse(R"({"instances": [
      {"id": ")" + std::string(kEinsId) + R"(", "name": "Eins", "address": ")" +
                                          site_eins().address() + R"("},
      {"id": ")" + std::string(kZweiId) + R"(", "name": "Zwei", "address": ")" +
                                          site_zwei().address() + R"("}],
      "active": ")" + std::string(kEinsId) +
                                          R"(", "expanded": false})"));

  json site = in_page(eins, kBothRequests);
  EXPECT_EQ(site["api"], "object");
  EXPECT_EQ(site["listen"], json({{"refused", "Command plugin:event|listen not allowed by ACL"}}));
  EXPECT_EQ(site["get_view"], json({{"refused", "Command get_view not allowed by ACL"}}));
  EXPECT_EQ(store_text(), canonical_two_instance_store(kEinsId));
}

}  // namespace
}  // namespace brindlemoor::testing
