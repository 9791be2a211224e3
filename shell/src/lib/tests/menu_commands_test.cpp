// What the menu items do: the form for a new instance, manual update checks, back and reload in
// the active instance's web view, and the switch to the n-th instance.

#include "shell/src/lib/app/menu_commands.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/tests/shell_app.h"
#include "shell/src/lib/tests/update_check_double.h"

namespace brindlemoor::test_support {
namespace {

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');

// Twelve instances, more than the menu's nine items.
Store twelve_instances() {
  Store store;
  for (int n = 1; n <= 12; ++n) {
    char id[16];
    // The ids have the form "i" followed by eight lowercase hex digits, for example n = 12 gives
    // "i0000000c".
    std::snprintf(id, sizeof id, "i%08x", n);
    store.instances.push_back(
        Instance{id, "Nr " + std::to_string(n), "https://n" + std::to_string(n) + ".example/"});
  }
  // The second instance is active, so a row that selects another one shows up as a change of
  // active.
  store.active = store.instances[1].id;
  return store;
}

// A leading "+" and leading zeros are taken, and so is every value up to UINT64_MAX. Blanks, a
// minus, other characters and non-ASCII digits give nothing. Only a number from 1 to the count of
// instances selects; 0, 13 and kMax are parsed but select nothing.
TEST(MenuCommands, instance_number_rules_select_the_nth_instance_or_nothing) {
  constexpr std::uint64_t kMax = UINT64_MAX;
  struct Row {
    const char* rest;  // after "inst-nr-"
    std::optional<std::uint64_t> number;
  };
  const Row rows[] = {
      {"3", 3},
      {"+3", 3},
      {"003", 3},
      {"+0007", 7},
      {"000000000000000000000000000012", 12},
      {"10", 10},
      {"12", 12},
      {"13", 13},
      {"0", 0},
      {"18446744073709551615", kMax},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++3", std::nullopt},
      {"-3", std::nullopt},
      {"-", std::nullopt},
      {" 3", std::nullopt},
      {"3 ", std::nullopt},
      {"3\n", std::nullopt},
      {"3a", std::nullopt},
      {"x", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  const Store stored = twelve_instances();
  ShellApp shell;
  shell.write_store(stored);
  shell.start();
  shell.listen_to_view();
  for (const Row& row : rows) {
    const std::string name = std::string("inst-nr-") + row.rest;
    // The parse is checked on its own and then through the menu item, so a row can parse and still
    // select nothing.
    EXPECT_EQ(parse_instance_number(row.rest), row.number) << name;
    // Each row starts with the second instance active and the form open, so the effect of one row
    // can't carry into the next.
    shell.state().store.lock_or_panic()->active = stored.instances[1].id;
    *shell.state().expanded.lock_or_panic() = true;
    std::size_t events_before = shell.view_events().size();

    shell.runtime().menu_event(name);

    // The number is 1-based: for example "+0007" parses to 7 and selects stored.instances[6], and
    // 13 is past the twelve instances.
    bool selects = row.number && *row.number >= 1 && *row.number <= stored.instances.size();
    View view = shell.view();
    EXPECT_EQ(view.active, selects ? stored.instances[*row.number - 1].id : stored.active) << name;
    // A selection closes the form, while an item that selects nothing leaves it open.
    EXPECT_EQ(view.expanded, !selects) << name;
    // Exactly one view event follows a selection, and none follows an item that selects nothing.
    EXPECT_EQ(shell.view_events().size(), events_before + (selects ? 1 : 0)) << name;
  }
}

TEST(MenuCommands, add_instance_item_opens_the_form_and_tells_the_rail) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  shell.listen_to_view();
  // The file is removed after start, so its presence afterward shows that opening the form saved
  // the store.
  shell.remove_store_file();

  shell.runtime().menu_event("add-instance");

  EXPECT_TRUE(shell.view().expanded);
  ASSERT_EQ(shell.view_events().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(shell.view_events()[0]), view_value(Store{{kA}, kA.id}, true));
  EXPECT_TRUE(shell.store_file());
  // The open form gives the rail the whole 1280 by 840 window and hides the active instance's
  // view.
  EXPECT_EQ(shell.runtime().webview("rail")->size, (fw::LogicalSize{1280, 840}));
  EXPECT_FALSE(shell.runtime().webview("inst-" + kA.id)->visible);
}

TEST(MenuCommands, back_and_reload_run_in_the_active_instance_web_view_only) {
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kB.id});
  shell.start();
  shell.command("switch_instance", {{"id", kA.id}});

  // The log is cleared after start and the switch, so only the two menu items' calls are compared.
  shell.runtime().clear_log();

  shell.runtime().menu_event("zurueck");
  shell.runtime().menu_event("neu-laden");

  // The engine's own back and reload; no page script.
  EXPECT_EQ(shell.runtime().log(), (std::vector<std::string>{"go_back_webview inst-" + kA.id,
                                                             "reload_webview inst-" + kA.id}));
  // No page script ran in any web view, the rail included.
  for (const std::string& label : {"inst-" + kA.id, "inst-" + kB.id, std::string("rail")}) {
    EXPECT_TRUE(shell.runtime().webview(label)->evaluated_scripts.empty()) << label;
  }
}

TEST(MenuCommands, back_and_reload_do_nothing_without_the_active_instance_web_view) {
  // An ftp address gets no web view, so with this instance active there is no active instance web
  // view to go back in or reload.
  const Instance ftp{"i0000000f", "Dateien", "ftp://files.example/"};
  struct Row {
    const char* name;
    std::optional<Store> stored;
  };
  const Row rows[] = {
      {"no_instance", std::nullopt},
      {"web_view_not_made", Store{{ftp, kB}, ftp.id}},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    if (row.stored) shell.write_store(*row.stored);
    shell.start();
    shell.runtime().clear_log();

    shell.runtime().menu_event("zurueck");
    shell.runtime().menu_event("neu-laden");

    // Neither case leaves any call in the log, so nothing else is tried in b's view or the rail.
    EXPECT_TRUE(shell.runtime().log().empty()) << row.name;
  }
}

TEST(MenuCommands, failed_back_or_reload_is_ignored) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  // Both engine calls are made to fail, so the log shows each of them tried and refused.
  shell.runtime().fail(fw::headless::Operation::GoBackWebview);
  shell.runtime().fail(fw::headless::Operation::ReloadWebview);

  shell.runtime().menu_event("zurueck");
  shell.runtime().menu_event("neu-laden");

  const auto log = shell.runtime().log();
  ASSERT_GE(log.size(), 2u);
  // The reload is still tried after the back call was refused.
  EXPECT_EQ(log[log.size() - 2], "go_back_webview inst-" + kA.id + " (refused)");
  EXPECT_EQ(log.back(), "reload_webview inst-" + kA.id + " (refused)");
}

TEST(MenuCommands, identifiers_differing_in_case_or_blanks_do_nothing) {
  // Every identifier here differs from a known one only in case, blanks, a newline, an underscore
  // or a non-ASCII letter, or is empty or a prefix. None of them may change anything.
  const char* const rows[] = {
      "Add-instance", "add-instance ", " add-instance", "UPDATES", "updates ", "Zurueck",
      "zurück",       "neu-laden\n",   "neu_laden",     "",        "menu-7",   "inst-nr",
  };
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kA.id});
  shell.start();
  shell.listen_to_view();
  shell.runtime().clear_log();
  View before = shell.view();

  for (const char* id : rows) {
    shell.runtime().menu_event(id);
    // The view must match the state before after every single identifier, not just at the end.
    EXPECT_EQ(shell.view(), before) << '"' << id << '"';
  }

  EXPECT_TRUE(shell.runtime().log().empty());
  EXPECT_TRUE(shell.view_events().empty());
  // Only the periodic check may have started; give a wrongly started manual one time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Every check recorded is periodic; a manual one would mean one of the identifiers above was
  // taken for "updates".
  for (const UpdateCheckCall& call : update_checks_of(shell.handle())) {
    EXPECT_EQ(call.kind, UpdateCheckKind::Periodic);
  }
}

TEST(MenuCommands, updates_starts_a_manual_check_on_a_thread_of_its_own_every_time) {
  ShellApp shell;
  shell.start();
  auto manual = [&] {
    std::vector<UpdateCheckCall> found;
    for (const UpdateCheckCall& call : update_checks_of(shell.handle())) {
      if (call.kind == UpdateCheckKind::Manual) found.push_back(call);
    }
    return found;
  };

  // Both checks stay running until the end, so their threads are alive at once.
  hold_manual_checks();

  // The same item is chosen twice in a row; each choice starts its own manual check.
  shell.runtime().menu_event("updates");
  shell.runtime().menu_event("updates");

  // The checks run on other threads, so the test waits for both to be recorded instead of
  // asserting at once.
  bool both = eventually([&] { return manual().size() == 2; });
  std::vector<UpdateCheckCall> calls = manual();
  // The held checks are released before the assert, so their threads can end even when the assert
  // fails.
  release_manual_checks();
  ASSERT_TRUE(both);
  // Two different threads, neither of them the test's own, show that each check got a thread of
  // its own while the other one was still running.
  EXPECT_NE(calls[0].thread, calls[1].thread);
  EXPECT_NE(calls[0].thread, std::this_thread::get_id());
  EXPECT_NE(calls[1].thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace brindlemoor::test_support
