// Page commands through the command channel: answers, rejections, argument errors, the key, the
// sender's origin and the shape of the request.

#include "platform/framework/command.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/framework/core/page_api.h"
#include "platform/framework/core/tests/fixture.h"
#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"

namespace fw::testing {
namespace {

using headless::CallResult;
using headless::KeyChoice;
using Kind = CallResult::Kind;

// Every command that reaches the handler increments `handled`. When a test ends with `handled ==
// 0`, the request was stopped before dispatch, not merely declined.
class CommandTest : public AppTest {
 protected:
  // A dispatcher like the program's: `get_view` answers, `switch_instance` reads `id`,
  // `set_expanded` reads `expanded`, `silent` takes the request without answering.
  void SetUp() override {
    // Returning true claims the command and false declines it. A declined command is rejected as
    // "Command <name> not found". A claimed command that is never answered is rejected with a
    // message naming the command.
    set_command_handler(builder, [this](CommandRequest& request) {
      ++handled;
      // Records the sender's web view label. The first test checks it against the calling web view
      // "rail".
      last_webview = request.webview_label();
      const std::string& command = request.command();
      if (command == "get_view") {
        // The reply is JSON text. The page receives it parsed, which is why the first test
        // compares against `nlohmann::json::parse`.
        resolve_command(request, CommandReply::resolve(R"({"active":""})"));
      } else if (command == "rename_instance") {
        resolve_command(request, CommandReply::reject("Bitte einen Namen eingeben."));
      } else if (command == "switch_instance") {
        auto id = read_command_argument<std::string>(request, "id");
        // When the reader fails, the page gets the reader's text as the rejection, as the
        // bad-arguments test shows. The handler must then only claim the command: resolving as
        // well would be a second answer, and a second answer panics.
        if (!id) return true;
        // Re-encodes the string as JSON, so an id of i1 travels as the quoted JSON string "i1".
        resolve_command(request, CommandReply::resolve(nlohmann::json(*id).dump()));
      } else if (command == "set_expanded") {
        auto expanded = read_command_argument<bool>(request, "expanded");
        if (!expanded) return true;
        // The boolean is re-encoded the same way, so `true` reaches the page as the JSON value
        // true.
        resolve_command(request, CommandReply::resolve(nlohmann::json(*expanded).dump()));
      } else if (command == "silent") {
        return true;
      } else if (command == "later") {
        // Moves the request out of the handler without answering it. The page's call stays pending
        // until a test answers the stored request.
        later.emplace(std::move(request));
      } else {
        // Names are matched exactly, so a differently cased name such as `Get_View` falls through
        // to here and is declined.
        return false;
      }
      return true;
    });
    register_plugin(builder, opener_plugin());
    register_plugin(builder, dialog_plugin());
    // Builds and starts the application with `test_context()`, so the handler and both plugins
    // must be registered on `builder` before this call.
    start();
    main = make_window("main");
    make_local_webview(*main, "rail");
    // "inst-a" loads the default external address. The remote-sender tests use it as a page whose
    // label has no local grant.
    make_remote_webview(*main, "inst-a");
  }

  int handled = 0;
  std::string last_webview;
  // Holds the request taken by the "later" command, so the threading test can move it to a worker.
  std::optional<CommandRequest> later;
  std::optional<WindowRef> main;
};

TEST_F(CommandTest, answer_resolves_the_pages_call_with_the_json_value) {
  // `invoke` returns only after the call has settled, so the result can be checked at once.
  CallResult result = runtime->invoke("rail", "get_view", nlohmann::json::object());
  EXPECT_EQ(result.kind, Kind::Resolved);
  EXPECT_EQ(result.value, nlohmann::json::parse(R"({"active":""})"));
  EXPECT_EQ(last_webview, "rail");
}

TEST_F(CommandTest, rejection_reaches_the_page_as_its_value) {
  // The arguments do not matter here, because this dispatcher rejects `rename_instance` whatever
  // it receives.
  CallResult result = runtime->invoke("rail", "rename_instance", {{"id", "i1"}, {"name", " "}});
  EXPECT_EQ(result.kind, Kind::Rejected);
  EXPECT_EQ(result.value, "Bitte einen Namen eingeben.");
}

TEST_F(CommandTest, command_the_handler_declines_is_rejected_as_not_found) {
  CallResult result = runtime->invoke("rail", "Get_View", nlohmann::json::object());
  EXPECT_EQ(result.kind, Kind::Rejected);
  EXPECT_EQ(result.value, "Command Get_View not found");
}

TEST_F(CommandTest, request_taken_without_an_answer_is_rejected_naming_the_command) {
  // "silent" is claimed but never answered, so the rejection comes from the framework, not from
  // the handler.
  CallResult result = runtime->invoke("rail", "silent", nlohmann::json::object());
  EXPECT_EQ(result.kind, Kind::Rejected);
  ASSERT_TRUE(result.value.is_string());
  // Checks only that the rejection text contains the command name, leaving the rest of the wording
  // free.
  EXPECT_NE(result.value.get<std::string>().find("silent"), std::string::npos) << result.value;
}

TEST_F(CommandTest, bad_arguments_are_rejected_with_the_readers_text) {
  struct Row {
    const char* name;
    const char* command;
    nlohmann::json args;
    const char* text;
  };
  // In the last row, an array in place of an object is treated like an object without the key. It
  // gives the missing-key text, not a type error.
  const Row rows[] = {
      {"missing key", "switch_instance", nlohmann::json::object(),
       "invalid args `id` for command `switch_instance`: "
       "command switch_instance missing required key id"},
      {"integer for a string",
       "switch_instance",
       {{"id", 5}},
       "invalid args `id` for command `switch_instance`: "
       "invalid type: integer `5`, expected a string"},
      {"null for a string",
       "switch_instance",
       {{"id", nullptr}},
       "invalid args `id` for command `switch_instance`: invalid type: null, expected a string"},
      {"text for a flag",
       "set_expanded",
       {{"expanded", "true"}},
       "invalid args `expanded` for command `set_expanded`: "
       "invalid type: string \"true\", expected a boolean"},
      {"number for a flag",
       "set_expanded",
       {{"expanded", 1.5}},
       "invalid args `expanded` for command `set_expanded`: "
       "invalid type: floating point `1.5`, expected a boolean"},
      {"arguments not an object", "switch_instance", nlohmann::json::array({"i1"}),
       "invalid args `id` for command `switch_instance`: "
       "command switch_instance missing required key id"},
  };
  for (const Row& row : rows) {
    CallResult result = runtime->invoke("rail", row.command, row.args);
    EXPECT_EQ(result.kind, Kind::Rejected) << row.name;
    EXPECT_EQ(result.value, row.text) << row.name;
  }
}

TEST_F(CommandTest, bytes_payload_is_rejected_for_a_keyed_argument) {
  // Sends a raw bytes payload instead of JSON arguments, so the keyed reader has no object to look
  // `id` up in.
  CallResult result = runtime->invoke_bytes("rail", "switch_instance");
  EXPECT_EQ(result.kind, Kind::Rejected);
  EXPECT_EQ(result.value,
            "invalid args `id` for command `switch_instance`: command switch_instance expected a "
            "value for key id but the IPC call used a bytes payload");
}

TEST_F(CommandTest, wrong_or_missing_key_is_refused_before_anything_runs) {
  // Both a wrong page command key and an absent one are refused. `handled` staying 0 shows the key
  // is checked before any handler runs.
  for (KeyChoice key : {KeyChoice::Wrong, KeyChoice::Missing}) {
    CallResult result =
        runtime->invoke("rail", "get_view", nlohmann::json::object(), std::nullopt, key);
    // The enum is cast to int only so that a failure message can print which choice failed.
    EXPECT_EQ(result.kind, Kind::Rejected) << static_cast<int>(key);
  }
  EXPECT_EQ(handled, 0);
}

TEST_F(CommandTest, remote_senders_are_refused_by_the_access_rule) {
  struct Row {
    const char* name;
    const char* webview;
    std::optional<std::string> origin;
  };
  // The rows cover a foreign origin and an opaque "null" origin inside the local web view, and the
  // remote web view with its own origin. The last row has the remote web view sending the local
  // origin header, and it is still refused, so the web view's label is checked as well as the
  // origin.
  const Row rows[] = {
      {"remote frame in the local web view", "rail", "https://evil.example"},
      {"sandboxed frame in the local web view", "rail", "null"},
      {"instance page", "inst-a", "https://instance.example"},
      {"instance page claiming the local origin", "inst-a", "app://localhost"},
  };
  for (const Row& row : rows) {
    CallResult result =
        runtime->invoke(row.webview, "get_view", nlohmann::json::object(), row.origin);
    EXPECT_EQ(result.kind, Kind::Rejected) << row.name;
    // Every row gets the same ACL text, and `handled` stays 0, so the refusal comes before
    // dispatch.
    EXPECT_EQ(result.value, "Command get_view not allowed by ACL") << row.name;
  }
  EXPECT_EQ(handled, 0);
}

TEST_F(CommandTest, refusal_of_a_cross_origin_sender_is_readable_by_it) {
  CallResult result =
      runtime->invoke("inst-a", "get_view", nlohmann::json::object(), "https://instance.example");
  const auto& headers = result.response.headers;
  // The refusal carries an Access-Control-Allow-Origin header that echoes the sender's origin,
  // which lets the cross-origin page read the rejection.
  auto allow = std::find(headers.begin(), headers.end(),
                         std::pair<std::string, std::string>{"Access-Control-Allow-Origin",
                                                             "https://instance.example"});
  EXPECT_NE(allow, headers.end());
}

TEST_F(CommandTest, local_origin_header_counts_as_local) {
  // Sending the local origin header explicitly from the local web view is treated like any other
  // local call and resolves.
  CallResult result =
      runtime->invoke("rail", "get_view", nlohmann::json::object(), "app://localhost");
  EXPECT_EQ(result.kind, Kind::Resolved);
}

// A command message as a local page sends it: the name in the address, the rest posted.
SchemeRequest posted(std::string method, std::string content_type, std::string body,
                     std::string query = "cmd=get_view") {
  SchemeRequest request;
  request.method = std::move(method);
  // The command message goes to the framework's IPC path, with the command named in the query as
  // `cmd=<name>`. The query defaults to `cmd=get_view`.
  request.path = std::string(detail::kIpcPath);
  request.query = std::move(query);
  request.content_type = std::move(content_type);
  // `scheme_body` wraps the text as a body reader that the framework calls with a size, as the
  // readers replaced below show.
  request.body = scheme_body(std::move(body));
  return request;
}

// The same, with a body whose stream fails before its end (after some of the message).
SchemeRequest posted_unreadable() {
  SchemeRequest request = posted("POST", "application/json", "");
  // Replaces the empty body set by `posted` with a reader that fails on every call.
  request.body = [](std::size_t) -> base::Result<std::string, SchemeBodyFailure> {
    return base::unexpected(SchemeBodyFailure::Unreadable);
  };
  return request;
}

TEST_F(CommandTest, requests_that_are_not_a_json_post_run_nothing) {
  // The envelope carries the valid key and empty args, so each row fails only because of its
  // method, content type, body or query.
  nlohmann::json envelope = {{"key", runtime->page_command_key()},
                             {"args", nlohmann::json::object()}};
  struct Row {
    const char* name;
    SchemeRequest request;
    int status;
  };
  // Methods other than POST get 405. Non-JSON content types, unparsable JSON, a missing or empty
  // command name and an unreadable body get 400. In the oversize row, one argument alone is 1 <<
  // 20 = 1048576 characters, so with the key and JSON syntax the body is past 1 MiB and gets 413.
  const Row rows[] = {
      {"GET", posted("GET", "application/json", envelope.dump()), 405},
      {"PUT", posted("PUT", "application/json", envelope.dump()), 405},
      {"no-cors text post", posted("POST", "text/plain;charset=UTF-8", envelope.dump()), 400},
      {"form post", posted("POST", "application/x-www-form-urlencoded", envelope.dump()), 400},
      {"body not JSON", posted("POST", "application/json", "{\"key\":"), 400},
      {"no command name", posted("POST", "application/json", envelope.dump(), ""), 400},
      {"empty command name", posted("POST", "application/json", envelope.dump(), "cmd="), 400},
      {"body beyond 1 MiB",
       posted("POST", "application/json",
              nlohmann::json{{"key", runtime->page_command_key()},
                             {"args", {{"pad", std::string(std::size_t{1} << 20, 'x')}}}}
                  .dump()),
       413},
      {"body that cannot be read to its end", posted_unreadable(), 400},
  };
  for (const Row& row : rows) {
    auto response = runtime->scheme_request("rail", row.request);
    // Every malformed request still gets a response rather than none, so the page always sees a
    // status.
    ASSERT_TRUE(response) << row.name;
    EXPECT_EQ(response->status, row.status) << row.name;
  }
  EXPECT_EQ(handled, 0);
}

TEST_F(CommandTest, refused_sender_is_answered_without_its_body_being_read) {
  bool read = false;
  // A text/plain content type and a foreign origin are both wrong here, and the expected answer is
  // the ACL refusal. This shows the sender is checked before the content type and before the body.
  SchemeRequest request = posted("POST", "text/plain", "");
  request.origin = "https://evil.example";
  request.body = [&read](std::size_t) -> base::Result<std::string, SchemeBodyFailure> {
    read = true;
    return std::string(100, 'x');
  };
  auto response = runtime->scheme_request("rail", request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 400);
  // The refusal body is the message encoded as a JSON string, with the quotes included.
  EXPECT_EQ(response->body, R"("Command get_view not allowed by ACL")");
  EXPECT_FALSE(read);
  EXPECT_EQ(handled, 0);
}

TEST_F(CommandTest, json_content_type_with_parameters_is_accepted) {
  // The envelope has no `args` at all and the call still succeeds, so missing args are accepted
  // for a command that reads none.
  nlohmann::json envelope = {{"key", runtime->page_command_key()}};
  auto response = runtime->scheme_request(
      "rail", posted("POST", "Application/JSON; charset=utf-8", envelope.dump()));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
}

TEST_F(CommandTest, framework_commands_by_group) {
  struct Row {
    const char* command;
    Kind kind;
    nlohmann::json value;
  };
  // Commands with the plugin: prefix are answered by the framework, not the handler, since
  // `handled` stays 0. The app group answers from `test_context`. Some app commands and the window
  // and path groups are known but not implemented. Unknown groups and names are "not found", and
  // so is a name with no `|`. So is `open_path`, although the opener plugin is registered.
  const Row rows[] = {
      {"plugin:app|version", Kind::Resolved, "0.4.4"},
      {"plugin:app|name", Kind::Resolved, "Brindlemoor"},
      {"plugin:app|identifier", Kind::Resolved, "de.brindlemoor.desktop"},
      {"plugin:app|bundle_type", Kind::Resolved, "unknown"},
      {"plugin:app|supports_multiple_windows", Kind::Resolved, true},
      {"plugin:app|framework_version", Kind::Resolved, "1.0.0"},
      {"plugin:app|register_listener", Kind::Resolved, nullptr},
      {"plugin:app|remove_listener", Kind::Resolved, nullptr},
      {"plugin:app|exit", Kind::Rejected, "command plugin:app|exit is not implemented"},
      {"plugin:window|title", Kind::Rejected, "command plugin:window|title is not implemented"},
      {"plugin:path|join", Kind::Rejected, "command plugin:path|join is not implemented"},
      {"plugin:nothing|here", Kind::Rejected, "Command plugin:nothing|here not found"},
      {"plugin:opener|open_path", Kind::Rejected, "Command plugin:opener|open_path not found"},
      {"plugin:noseparator", Kind::Rejected, "Command plugin:noseparator not found"},
  };
  for (const Row& row : rows) {
    CallResult result = runtime->invoke("rail", row.command, nlohmann::json::object());
    EXPECT_EQ(result.kind, row.kind) << row.command;
    EXPECT_EQ(result.value, row.value) << row.command;
  }
  EXPECT_EQ(handled, 0);
}

TEST_F(CommandTest, plugin_commands_reach_the_plugin) {
  // The opener plugin's `open_url` goes through the headless runtime, which records each opened
  // address for the check below.
  CallResult result =
      runtime->invoke("rail", "plugin:opener|open_url", {{"url", "https://example.org/a"}});
  EXPECT_EQ(result.kind, Kind::Resolved);
  EXPECT_EQ(runtime->opened_uris(), std::vector<std::string>{"https://example.org/a"});
}

TEST_F(CommandTest, request_answered_twice_panics) {
  // Builds a request directly with a reply callback that ignores its reply, to test the
  // answer-once rule on its own.
  CommandRequest request(handle(), "twice", "rail", nlohmann::json::object(), [](CommandReply) {});
  request.answer(CommandReply::resolve("null"));
  // A second answer throws `base::Panic` rather than reaching the page twice.
  EXPECT_THROW(request.answer(CommandReply::resolve("null")), base::Panic);
}

TEST_F(CommandTest, answer_from_another_thread_reaches_the_page_through_the_loop) {
  // `invoke_async` returns a pending call, and the "later" handler keeps the request without
  // answering it.
  headless::PendingCall call = runtime->invoke_async("rail", "later", nlohmann::json::object());
  EXPECT_FALSE(call.settled());
  ASSERT_TRUE(later);
  std::thread worker(
      [request = std::move(*later)]() mutable { request.answer(CommandReply::resolve("42")); });
  worker.join();
  // An answer given off the loop thread is posted to the loop. The call stays unsettled until the
  // loop runs.
  EXPECT_FALSE(call.settled()) << "answered off the loop thread";
  // `run_until` pumps the loop until the predicate holds. The resolved text "42" then arrives as
  // the number 42.
  EXPECT_TRUE(runtime->run_until([&] { return call.settled(); }));
  EXPECT_EQ(call.result().value, 42);
}

}  // namespace
}  // namespace fw::testing
