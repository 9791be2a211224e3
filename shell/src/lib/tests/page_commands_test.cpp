// The page commands as the rail page sends them, through the framework's command channel:
// answers and messages, argument errors, the event "view" and the store file after each.

#include "shell/src/lib/commands/page_commands.h"

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

using fw::headless::CallResult;
using Kind = CallResult::Kind;

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');
const Instance kC = sample_instance('c');

// Checks that a refused command left everything as it was: no event since `events_before`, no
// save (the test removed the file first), and the View unchanged.
void expect_nothing_changed(const ShellApp& shell, std::size_t events_before, const View& before,
                            std::string_view row) {
  EXPECT_EQ(shell.view_events().size(), events_before) << row;
  // The caller removed the store file before the command, so a file that exists again means a save
  // happened.
  EXPECT_EQ(shell.store_file(), std::nullopt) << row << ": the store was saved";
  EXPECT_EQ(shell.view(), before) << row;
}

// Starts the application on the store with the rail listening, then removes the store file, so
// that a save after this shows.
void start_listening(ShellApp& shell, const Store& stored) {
  shell.write_store(stored);
  shell.start();
  shell.listen_to_view();
  shell.remove_store_file();
}

TEST(PageCommands, view_answer_is_compact_json_with_escapes_and_raw_non_ascii_text) {
  // The first name holds a quote, a backslash, a newline, a tab and control byte 0x01; the second
  // holds a non-ASCII letter.
  const Store stored{{{"i0000000a", "Zitat \"x\" \\ Pfad\nZeile\tEnde\x01", "https://a.example/"},
                      {"i0000000b", "Büro", "https://b.example/pfad/"}},
                     "i0000000b"};
  ShellApp shell;
  shell.write_store(stored);
  shell.start();
  shell.listen_to_view();

  // Setting the flag to the value it already has still answers with the view, sends the event and
  // saves the store.
  CallResult answer = shell.command("set_expanded", {{"expanded", false}});

  const std::string expected =
      R"({"instances":[{"id":"i0000000a","name":"Zitat \"x\" \\ Pfad\nZeile\tEnde\u0001",)"
      R"("address":"https://a.example/"},{"id":"i0000000b","name":"Büro",)"
      R"("address":"https://b.example/pfad/"}],"active":"i0000000b","expanded":false})";
  ASSERT_EQ(answer.kind, Kind::Resolved) << answer.value;
  EXPECT_EQ(answer.response.body, expected);
  EXPECT_EQ(shell.view_events(), std::vector<std::string>{expected});
  EXPECT_EQ(shell.store_file(), write_store_text(stored));
  // get_view answers with exactly the text that set_expanded answered with.
  EXPECT_EQ(shell.command("get_view").response.body, expected);
}

TEST(PageCommands, get_view_on_a_first_start_is_empty_saves_nothing_and_sends_no_event) {
  ShellApp shell;
  shell.start();
  shell.listen_to_view();
  shell.remove_store_file();

  CallResult answer = shell.command("get_view");

  ASSERT_EQ(answer.kind, Kind::Resolved) << answer.value;
  // With no store there are no instances, the active value is empty and the form is closed.
  EXPECT_EQ(answer.response.body, R"({"instances":[],"active":"","expanded":false})");
  EXPECT_TRUE(shell.view_events().empty());
  EXPECT_EQ(shell.store_file(), std::nullopt);
  // Only the rail's web view exists, since there is no instance to make one for.
  EXPECT_EQ(shell.runtime().webview_labels(), std::vector<std::string>{"rail"});
}

TEST(PageCommands, refused_add_instance_answers_the_message_and_changes_nothing) {
  struct Row {
    const char* name;
    const char* address;
    std::string_view message;
  };
  const Row rows[] = {
      {"blank", " \t ", kMessageAddressEmpty},
      {"unreadable", "://", kMessageAddressUnreadable},
      {"ftp", "ftp://files.example/", kMessageAddressNotHttps},
      {"plain_http_elsewhere", "http://a.example/", kMessageAddressNotHttps},
      {"same_site_again", "A.EXAMPLE:443/anders", kMessageAddressDuplicate},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    shell.write_store(Store{{kA}, kA.id});
    shell.start();
    shell.listen_to_view();
    // The form is opened first, so the refusal can be seen to leave it open.
    shell.command("set_expanded", {{"expanded", true}});
    std::size_t events_before = shell.view_events().size();
    View before = shell.view();
    // The file is removed after the save done by set_expanded, so any save made by the refused
    // command would show.
    shell.remove_store_file();

    CallResult answer = shell.command("add_instance", {{"name", "Neu"}, {"address", row.address}});

    EXPECT_EQ(answer.kind, Kind::Rejected) << row.name;
    EXPECT_EQ(answer.value, std::string(row.message)) << row.name;
    EXPECT_TRUE(before.expanded) << row.name;
    expect_nothing_changed(shell, events_before, before, row.name);
  }
}

TEST(PageCommands, accepted_add_instance_appends_the_new_instance_active_with_the_form_closed) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  shell.listen_to_view();
  shell.command("set_expanded", {{"expanded", true}});

  CallResult answer =
      shell.command("add_instance", {{"name", ""}, {"address", "www.Neu.Example:443/x"}});

  ASSERT_EQ(answer.kind, Kind::Resolved) << answer.value;
  std::string id = answer.value["active"].get<std::string>();
  // A new id has the form "i" followed by eight lowercase hex digits.
  EXPECT_TRUE(std::regex_match(id, std::regex("i[0-9a-f]{8}"))) << id;
  expect_synced(shell, answer, Store{{kA, {id, "neu.example", "https://www.neu.example/x"}}, id},
                false, "added");
}

TEST(PageCommands, rename_instance_renames_the_first_match_to_the_trimmed_name_cut_to_60) {
  struct Row {
    const char* name;
    std::string id;
    std::string new_name;
    std::optional<std::string> stored_name;  // nothing: "Bitte einen Namen eingeben."
  };
  // A single code point outside the BMP, used to show that the cut counts characters, not bytes.
  const std::string astral = "\U0001F600";
  // The ideographic space U+3000 and the no-break space U+00A0 count as blank, just like a plain
  // space and a tab.
  const Row rows[] = {
      {"blank_refused", kA.id, " \t\u3000\u00A0 ", std::nullopt},
      {"empty_refused", kA.id, "", std::nullopt},
      {"surrounding_white_space_trimmed", kA.id, "\u2003 Büro \n", "Büro"},
      {"sixty_one_characters_cut_to_sixty", kA.id, astral + std::string(60, 'x'),
       astral + std::string(59, 'x')},
      {"exactly_sixty_kept", kA.id, std::string(60, 'y'), std::string(60, 'y')},
      {"cut_text_not_trimmed_again", kA.id, std::string(59, 'z') + " z",
       std::string(59, 'z') + " "},
      {"unknown_id_changes_nothing_but_syncs", "i0000000f", "Anders", kA.name},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    start_listening(shell, Store{{kA, kB}, kA.id});
    View before = shell.view();

    CallResult answer = shell.command("rename_instance", {{"id", row.id}, {"name", row.new_name}});

    if (!row.stored_name) {
      EXPECT_EQ(answer.kind, Kind::Rejected) << row.name;
      EXPECT_EQ(answer.value, "Bitte einen Namen eingeben.") << row.name;
      // start_listening began listening before any command, so no event at all may have been sent.
      expect_nothing_changed(shell, 0, before, row.name);
      continue;
    }
    Instance renamed = kA;
    renamed.name = *row.stored_name;
    // Only a is renamed; b and the active value stay as they were.
    expect_synced(shell, answer, Store{{renamed, kB}, kA.id}, false, row.name);
  }
}

TEST(PageCommands, remove_instance_closes_the_web_view_removes_every_match_and_repairs_active) {
  // Shares a's id, so a single removal by that id must take away both a and this one.
  const Instance kA_again{kA.id, "A2", "https://a2.example/"};
  struct Row {
    const char* name;
    Store stored;
    std::optional<std::string> active_before;  // set in the running state after start
    std::string id;
    Store expected;
  };
  const Row rows[] = {
      {"active_among_three_gives_the_first", {{kA, kB, kC}, kB.id}, {}, kB.id, {{kA, kC}, kA.id}},
      {"last_one_leaves_nothing", {{kA}, kA.id}, {}, kA.id, {{}, ""}},
      {"inactive_keeps_active", {{kA, kB, kC}, kB.id}, {}, kC.id, {{kA, kB}, kB.id}},
      {"unknown_id_repairs_active", {{kA, kB}, kB.id}, "i0000000f", "i0000000f", {{kA, kB}, kA.id}},
      {"every_instance_with_the_id", {{kA, kB, kA_again}, kB.id}, {}, kA.id, {{kB}, kB.id}},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    shell.write_store(row.stored);
    shell.start();
    shell.listen_to_view();
    // A web view under the removed id's label, whether or not an instance has the id.
    std::string label = "inst-" + row.id;
    if (!shell.runtime().webview(label)) {
      auto made = fw::add_child_webview(
          *fw::window_by_label(shell.handle(), "main"),
          fw::describe_webview(label, fw::WebviewUrl::app("index.html")), {68, 0}, {800, 600});
      ASSERT_TRUE(made) << row.name;
    }
    // Written straight into the running state after start, so this active value is never read from
    // the store file.
    if (row.active_before) shell.state().store.lock_or_panic()->active = *row.active_before;

    CallResult answer = shell.command("remove_instance", {{"id", row.id}});

    expect_synced(shell, answer, row.expected, false, row.name);
    EXPECT_FALSE(shell.runtime().webview(label)) << row.name;
    // The framework lookup by label finds no view either.
    EXPECT_FALSE(fw::webview_by_label(shell.handle(), label)) << row.name;
  }
}

TEST(PageCommands, switch_instance_selects_a_known_id_and_closes_the_form_in_every_case) {
  const Instance kA_again{kA.id, "A2", "https://a2.example/"};
  struct Row {
    const char* name;
    Store stored;
    std::string id;
    std::string active_after;
  };
  const Row rows[] = {
      {"known_id", {{kA, kB}, kA.id}, kB.id, kB.id},
      {"unknown_id_keeps_active", {{kA, kB}, kA.id}, "i0000000f", kA.id},
      {"empty_id_keeps_active", {{kA, kB}, kA.id}, "", kA.id},
      {"id_of_two_instances", {{kA, kB, kA_again}, kB.id}, kA.id, kA.id},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    shell.write_store(row.stored);
    shell.start();
    shell.listen_to_view();
    shell.command("set_expanded", {{"expanded", true}});
    // The file is removed after set_expanded saved it, so it exists afterward only if the switch
    // saved again.
    shell.remove_store_file();

    CallResult answer = shell.command("switch_instance", {{"id", row.id}});

    Store expected = row.stored;
    expected.active = row.active_after;
    expect_synced(shell, answer, expected, false, row.name);
  }
}

TEST(PageCommands, set_expanded_takes_only_the_json_literals) {
  struct Row {
    const char* name;
    nlohmann::json args;
    std::optional<bool> expanded;  // nothing: refused with `refusal`
    const char* refusal;
  };
  const Row rows[] = {
      {"true", {{"expanded", true}}, true, ""},
      {"false_with_no_instances", {{"expanded", false}}, false, ""},
      {"text_true",
       {{"expanded", "true"}},
       std::nullopt,
       "invalid args `expanded` for command `set_expanded`: "
       "invalid type: string \"true\", expected a boolean"},
      {"missing_key", nlohmann::json::object(), std::nullopt,
       "invalid args `expanded` for command `set_expanded`: "
       "command set_expanded missing required key expanded"},
      {"number_one",
       {{"expanded", 1}},
       std::nullopt,
       "invalid args `expanded` for command `set_expanded`: "
       "invalid type: integer `1`, expected a boolean"},
      {"null",
       {{"expanded", nullptr}},
       std::nullopt,
       "invalid args `expanded` for command `set_expanded`: "
       "invalid type: null, expected a boolean"},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    start_listening(shell, Store{});
    View before = shell.view();

    CallResult answer = shell.command("set_expanded", row.args);

    if (!row.expanded) {
      EXPECT_EQ(answer.kind, Kind::Rejected) << row.name;
      EXPECT_EQ(answer.value, row.refusal) << row.name;
      expect_nothing_changed(shell, 0, before, row.name);
      continue;
    }
    // With no instances, the expected store stays empty and only the flag changes.
    expect_synced(shell, answer, Store{}, *row.expanded, row.name);
  }
}

TEST(PageCommands, set_popup_open_lays_the_rail_out_again_and_neither_saves_nor_sends) {
  ShellApp shell;
  start_listening(shell, Store{{kA, kB}, kA.id});
  View before = shell.view();
  std::string view_json;
  // Serializes the view from before into the text that each answer must equal.
  serialize_view(before, view_json);

  for (bool open : {true, false}) {
    CallResult answer = shell.command("set_popup_open", {{"open", open}});

    ASSERT_EQ(answer.kind, Kind::Resolved) << answer.value;
    // The answer is the unchanged view; only the rail's size differs, with 1280 while open and 68
    // once closed.
    EXPECT_EQ(answer.response.body, view_json) << open;
    EXPECT_EQ(shell.runtime().webview("rail")->size, (fw::LogicalSize{open ? 1280.0 : 68.0, 840}))
        << open;
    // Neither opening nor closing sends an event or saves the store.
    expect_nothing_changed(shell, 0, before, open ? "open" : "closed");
  }
}

TEST(PageCommands, malformed_requests_are_refused_with_the_frameworks_texts) {
  struct Row {
    const char* name;
    const char* command;
    nlohmann::json args;
    const char* refusal;
  };
  const Row rows[] = {
      {"switch_without_id", "switch_instance", nlohmann::json::object(),
       "invalid args `id` for command `switch_instance`: "
       "command switch_instance missing required key id"},
      {"first_key_read_first",
       "add_instance",
       {{"address", 5}},
       "invalid args `name` for command `add_instance`: "
       "command add_instance missing required key name"},
      {"second_key_of_wrong_type",
       "add_instance",
       {{"name", "Neu"}, {"address", 5}},
       "invalid args `address` for command `add_instance`: "
       "invalid type: integer `5`, expected a string"},
      {"rename_id_of_wrong_type",
       "rename_instance",
       {{"id", false}, {"name", "Neu"}},
       "invalid args `id` for command `rename_instance`: "
       "invalid type: boolean `false`, expected a string"},
      {"remove_without_id", "remove_instance", nlohmann::json::object(),
       "invalid args `id` for command `remove_instance`: "
       "command remove_instance missing required key id"},
      {"popup_state_as_text",
       "set_popup_open",
       {{"open", "true"}},
       "invalid args `open` for command `set_popup_open`: "
       "invalid type: string \"true\", expected a boolean"},
      {"name_in_other_case", "Get_view", nlohmann::json::object(), "Command Get_view not found"},
      {"name_with_a_blank", "get_view ", nlohmann::json::object(), "Command get_view  not found"},
      {"prefix_of_a_name", "get_vie", nlohmann::json::object(), "Command get_vie not found"},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    start_listening(shell, Store{{kA, kB}, kA.id});
    View before = shell.view();

    CallResult answer = shell.command(row.command, row.args);

    EXPECT_EQ(answer.kind, Kind::Rejected) << row.name;
    EXPECT_EQ(answer.value, row.refusal) << row.name;
    expect_nothing_changed(shell, 0, before, row.name);
  }
}

TEST(PageCommands, bytes_payload_instead_of_arguments_is_refused) {
  ShellApp shell;
  start_listening(shell, Store{{kA, kB}, kA.id});
  View before = shell.view();

  // The arguments come as a bytes payload instead of a JSON object, which is refused when the
  // first key is read.
  CallResult answer = shell.runtime().invoke_bytes("rail", "switch_instance");

  EXPECT_EQ(answer.kind, Kind::Rejected);
  EXPECT_EQ(answer.value,
            "invalid args `id` for command `switch_instance`: command switch_instance expected a "
            "value for key id but the IPC call used a bytes payload");
  expect_nothing_changed(shell, 0, before, "bytes");
}

TEST(PageCommands, command_from_an_instance_page_is_refused_and_changes_nothing) {
  ShellApp shell;
  shell.start();
  shell.listen_to_view();
  std::string id = shell.add_instance("Lokal", "http://127.0.0.1:8080/");
  std::string label = "inst-" + id;
  ASSERT_TRUE(shell.runtime().webview(label));
  struct Row {
    const char* command;
    nlohmann::json args;
  };
  const Row rows[] = {
      {"get_view", nlohmann::json::object()},
      {"add_instance", {{"name", "X"}, {"address", "x.example"}}},
      {"rename_instance", {{"id", id}, {"name", "X"}}},
      {"remove_instance", {{"id", id}}},
      {"switch_instance", {{"id", id}}},
      {"set_expanded", {{"expanded", true}}},
  };
  for (const Row& row : rows) {
    std::size_t events_before = shell.view_events().size();
    View before = shell.view();
    shell.remove_store_file();

    // The command is sent from the instance's own web view with its origin, not from the rail.
    CallResult answer =
        shell.runtime().invoke(label, row.command, row.args, "http://127.0.0.1:8080");

    EXPECT_EQ(answer.kind, Kind::Rejected) << row.command;
    // Every page command, get_view included, is refused by the access rules for the instance page.
    EXPECT_EQ(answer.value, "Command " + std::string(row.command) + " not allowed by ACL")
        << row.command;
    expect_nothing_changed(shell, events_before, before, row.command);
    // The refusal leaves the instance's web view open.
    EXPECT_TRUE(shell.runtime().webview(label)) << row.command;
  }
}

}  // namespace
}  // namespace brindlemoor::test_support
