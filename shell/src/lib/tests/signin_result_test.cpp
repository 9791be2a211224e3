// The result of a sign-in in the program: the browser's callback loads the magic link in the web
// view of the instance that started the sign-in, and that instance becomes the active one, as a
// click on its rail button makes it, also when the user has switched to another one meanwhile.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/signin/callback_response.h"
#include "shell/src/lib/signin/tests/loopback_client.h"
#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');
const std::string kToken(64, 'e');

TEST(SigninResult, the_instance_whose_sign_in_completes_becomes_the_active_one) {
  struct Row {
    const char* name;
    bool switched_away;  // the user went to the other instance while signing in
  };
  const Row rows[] = {{"still active", false}, {"in the background", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShellApp shell;
    shell.write_store(Store{{kA, kB}, kA.id});
    shell.start();
    shell.listen_to_view();
    const std::string view_a = "inst-" + kA.id;
    const std::string view_b = "inst-" + kB.id;

    // A's page starts the sign-in; the browser gets the listener's port and nonce.
    ASSERT_FALSE(shell.runtime().navigate(view_a, "https://a.example/api/auth/google/start.php"));
    ASSERT_EQ(shell.runtime().opened_uris().size(), 1u);
    const std::string opened = shell.runtime().opened_uris().back();
    const auto port = static_cast<std::uint16_t>(std::stoi(query_value(opened, "app_port")));
    if (row.switched_away) {
      ASSERT_EQ(shell.command("switch_instance", {{"id", kB.id}}).kind,
                fw::headless::CallResult::Kind::Resolved);
      ASSERT_EQ(shell.view().active, kB.id);
      ASSERT_FALSE(shell.runtime().webview(view_a)->visible);
    }
    shell.runtime().clear_log();

    // The browser calls back; the listener's steps reach the loop.
    EXPECT_EQ(ask_listener(port, callback_request(kToken, query_value(opened, "app_nonce"))),
              confirmation_response());
    ASSERT_TRUE(shell.runtime().run_until([&] {
      const auto log = shell.runtime().log();
      return !log.empty() && log.back() == "focus_window main";
    }));

    // The store, the rail and the views, as after a click on A's button.
    EXPECT_EQ(shell.view().active, kA.id);
    EXPECT_EQ(shell.store_file(), write_store_text(Store{{kA, kB}, kA.id}));
    ASSERT_FALSE(shell.view_events().empty());
    EXPECT_EQ(nlohmann::json::parse(shell.view_events().back())["active"], kA.id);
    EXPECT_TRUE(shell.runtime().webview(view_a)->visible);
    EXPECT_FALSE(shell.runtime().webview(view_b) && shell.runtime().webview(view_b)->visible);
    // The magic link loads first, the window comes forward last.
    const auto log = shell.runtime().log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "navigate_webview " + view_a +
                               " https://a.example/magic.php?token=" + kToken + "&app=1");
  }
}

}  // namespace
}  // namespace brindlemoor::test_support
