// Which requests to the application's scheme a page's web process lets go on.

#include "platform/framework/runtime/gtk/web_process/app_request_rule.h"

#include <gtest/gtest.h>

namespace fw::gtk::web_process {
namespace {

TEST(AppRequestRule, only_the_applications_own_pages_reach_the_program) {
  struct Row {
    const char* page;
    bool allowed;
  };
  // Only the app scheme with the host localhost exactly, no port and no user is allowed. A host
  // that merely starts with localhost, another scheme, or app text inside a data address is
  // refused.
  const Row rows[] = {
      {"app://localhost/index.html", true},
      {"app://localhost/", true},
      {"https://h.example/seite", false},
      {"http://127.0.0.1:8080/", false},
      {"about:blank", false},
      {"", false},  // nothing loaded yet
      {"app://localhostx/", false},
      {"app://other/", false},
      {"app://localhost:8080/", false},
      {"app://user@localhost/", false},
      {"data:text/html,app://localhost/", false},
  };
  // The page address is streamed into the failure message, so that it names the row that failed.
  for (const Row& row : rows) EXPECT_EQ(app_request_allowed(row.page), row.allowed) << row.page;
}

// Only the scheme decides, in any letter case: "APP:x" has no host and is still known. "apps" and
// a host named app are not.
TEST(AppRequestRule, app_addresses_are_known_in_any_letter_case) {
  EXPECT_TRUE(is_app_address("app://localhost/x"));
  EXPECT_TRUE(is_app_address("APP:x"));
  EXPECT_FALSE(is_app_address("apps://localhost/x"));
  EXPECT_FALSE(is_app_address("https://app.example/"));
  EXPECT_FALSE(is_app_address("ap"));
}

}  // namespace
}  // namespace fw::gtk::web_process
