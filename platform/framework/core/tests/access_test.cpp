// The access rule over real access data: the framework's default set granted to the local page of
// the web view "rail", as the program grants it.

#include <gtest/gtest.h>

#include "platform/framework/acl/permission_set.h"
#include "platform/framework/acl/standard_manifests.h"
#include "platform/framework/command.h"
#include "platform/framework/core/page_api.h"
#include "platform/framework/core/tests/fixture.h"
#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"

namespace fw::testing {
namespace {

using headless::CallResult;

// Grants every key of the "core:default" set to the local page of web views matching the glob
// "rail". The grants are keyed by command, so two entries for one key simply append. The rows
// below expect this pattern to match the exact label only: "Rail" and "rail2" are refused.
std::shared_ptr<const acl::Authority> default_set_for_rail() {
  auto authority = std::make_shared<acl::Authority>();
  authority->manifests = acl::standard_manifests();
  auto keys = acl::expand_permission_set(authority->manifests, "core:default");
  for (const std::string& key : keys.value()) {
    acl::GrantEntry entry{acl::PageContext::local()};
    entry.webview_patterns.push_back(acl::compile_glob_pattern("rail").value());
    // operator[] creates an empty grant list for a key seen for the first time.
    authority->access.allowed[key].push_back(std::move(entry));
  }
  return authority;
}

// Fixture that starts the app with given access data. It creates one window "main" holding three
// local web views and one remote web view, so each test can vary only the web view, the command
// and the origin.
class AccessTest : public AppTest {
 protected:
  void start_with(std::shared_ptr<const acl::Authority> access) {
    // Only "get_view" is handled; returning false for any other name lets the framework answer it,
    // which is how "get_views" ends as "not found". The handler counts each dispatch so tests can
    // show that refused calls never reach it.
    set_command_handler(builder, [this](CommandRequest& request) {
      if (request.command() != "get_view") return false;
      ++dispatched;
      resolve_command(request, CommandReply::resolve("{}"));
      return true;
    });
    register_plugin(builder, opener_plugin());
    register_plugin(builder, dialog_plugin());
    Context context = test_context();
    context.access = std::move(access);
    start(std::move(context));
    WindowRef main = make_window("main");
    // "Rail" and "rail2" differ from "rail" by case and by one extra character, to show that the
    // grant pattern matches the label exactly.
    for (const char* label : {"rail", "Rail", "rail2"}) make_local_webview(main, label);
    make_remote_webview(main, "inst-a");
  }

  CallResult call(std::string_view webview, std::string_view command,
                  std::optional<std::string> origin = std::nullopt) {
    // Every command gets the same arguments, so a row's outcome depends only on its web view,
    // command and origin.
    nlohmann::json args = {{"event", "view"}, {"handler", 1}};
    // Without an origin, the call comes from the web view's own document. With one, it comes from
    // a document of that origin, even inside a local web view.
    return runtime->invoke(webview, command, args, std::move(origin));
  }

  int dispatched = 0;
};

TEST_F(AccessTest, default_set_reaches_the_rail_page_only) {
  start_with(default_set_for_rail());
  struct Row {
    const char* name;
    const char* webview;
    const char* command;
    std::optional<std::string> origin;
    bool allowed;
  };
  // Only the first two rows are allowed: commands of the default set, sent by the local page of
  // "rail". Every other row is refused with the same ACL text, whatever the reason.
  const Row rows[] = {
      {"listen from the rail", "rail", "plugin:event|listen", std::nullopt, true},
      {"app version from the rail", "rail", "plugin:app|version", std::nullopt, true},
      {"listen from an instance page", "inst-a", "plugin:event|listen", "https://instance.example",
       false},
      {"label differing in case", "Rail", "plugin:event|listen", std::nullopt, false},
      {"label with a character more", "rail2", "plugin:event|listen", std::nullopt, false},
      {"remote page inside the rail web view", "rail", "plugin:event|listen",
       "https://evil.example", false},
      {"app command outside the default set", "rail", "plugin:app|exit", std::nullopt, false},
      {"dialog command", "rail", "plugin:dialog|message", std::nullopt, false},
      {"opener command", "rail", "plugin:opener|open_url", std::nullopt, false},
      {"updater command", "rail", "plugin:updater|check", std::nullopt, false},
  };
  for (const Row& row : rows) {
    CallResult result = call(row.webview, row.command, row.origin);
    if (row.allowed) {
      EXPECT_EQ(result.kind, CallResult::Kind::Resolved) << row.name << ": " << result.value;
    } else {
      EXPECT_EQ(result.kind, CallResult::Kind::Rejected) << row.name;
      EXPECT_EQ(result.value, std::string("Command ") + row.command + " not allowed by ACL")
          << row.name;
    }
  }
  // None of the refused dialog or opener commands had an effect: no dialog was recorded and no URI
  // was opened.
  EXPECT_TRUE(runtime->dialogs().empty());
  EXPECT_TRUE(runtime->opened_uris().empty());
}

// "get_view" is the app's own command. It needs no grant from a local page, so "rail2" reaches it
// too. From a page of another origin it is refused, even inside "rail". The count of 2 shows that
// both refusals happened before the handler. A name nobody handles gives "not found" instead of
// the ACL text.
TEST_F(AccessTest, own_commands_of_local_pages_need_no_grant_and_others_are_refused) {
  start_with(default_set_for_rail());
  EXPECT_EQ(call("rail", "get_view").kind, CallResult::Kind::Resolved);
  EXPECT_EQ(call("rail2", "get_view").kind, CallResult::Kind::Resolved);
  CallResult instance = call("inst-a", "get_view", "https://instance.example");
  EXPECT_EQ(instance.value, "Command get_view not allowed by ACL");
  CallResult framed = call("rail", "get_view", "https://evil.example");
  EXPECT_EQ(framed.value, "Command get_view not allowed by ACL");
  EXPECT_EQ(dispatched, 2);
  EXPECT_EQ(call("rail", "get_views").value, "Command get_views not found");
}

// With null access data, own commands of local pages still resolve, but every plugin command is
// refused.
TEST_F(AccessTest, context_without_access_data_grants_nothing) {
  start_with(nullptr);
  EXPECT_EQ(call("rail", "get_view").kind, CallResult::Kind::Resolved);
  EXPECT_EQ(call("rail", "plugin:event|listen").value,
            "Command plugin:event|listen not allowed by ACL");
}

// Access data may grant a command to pages of another origin, but the command channel serves no
// such page: to read its message, the engine would first copy the body into this process.
TEST_F(AccessTest, command_granted_to_another_origin_is_refused_with_its_body_unread) {
  // Copies the default set and adds grants for the instance origin on every web view ("*"). A
  // remote sender then passes the access rule and is stopped only by the later origin check.
  auto authority = std::make_shared<acl::Authority>(*default_set_for_rail());
  for (const char* key : {"get_view", "plugin:app|version"}) {
    acl::GrantEntry entry{
        acl::PageContext::remote(acl::compile_glob_pattern("https://instance.example").value())};
    entry.webview_patterns.push_back(acl::compile_glob_pattern("*").value());
    authority->access.allowed[key].push_back(std::move(entry));
  }
  start_with(authority);
  struct Row {
    const char* name;
    const char* webview;
    const char* command;
  };
  const Row rows[] = {
      {"own command from the instance page", "inst-a", "get_view"},
      {"framework command from the instance page", "inst-a", "plugin:app|version"},
      {"own command from a frame in the rail", "rail", "get_view"},
  };
  for (const Row& row : rows) {
    bool read = false;
    // The request is built by hand so that the test owns the body reader. The fields left out are
    // empty.
    SchemeRequest request{.method = "POST",
                          .path = std::string(detail::kIpcPath),
                          .query = std::string("cmd=") + row.command,
                          .origin = "https://instance.example",
                          .content_type = "application/json"};
    // The reader records whether it was ever called. It then answers like scheme_body: the body,
    // or TooLong when the body exceeds the limit.
    request.body = [&read](std::size_t limit) {
      read = true;
      return scheme_body(R"({"args":{}})")(limit);
    };
    auto response = runtime->scheme_request(row.webview, std::move(request));
    ASSERT_TRUE(response) << row.name;
    // A non-local sender gets 403 after the access rule allows it, and before posted_message calls
    // the body reader. The "rail" row shows that a local web view posting with a foreign origin
    // counts as remote.
    EXPECT_EQ(response->status, 403) << row.name << ": " << response->body;
    EXPECT_FALSE(read) << row.name;
  }
  // Not even the granted "get_view" reached the handler.
  EXPECT_EQ(dispatched, 0);
}

}  // namespace
}  // namespace fw::testing
