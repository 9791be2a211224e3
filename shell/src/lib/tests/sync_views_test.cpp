// Synchronisation after a change: the store saved, the active instance's web view made once, the
// views laid out, the event "view" sent to the rail, and the same View returned.

#include "shell/src/lib/views/sync_views.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

using fw::headless::CallResult;
using fw::headless::Operation;

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');

std::size_t count_in_log(const ShellApp& shell, std::string_view prefix) {
  auto log = shell.runtime().log();
  return static_cast<std::size_t>(std::count_if(
      log.begin(), log.end(), [&](const std::string& entry) { return entry.starts_with(prefix); }));
}

TEST(SyncViews, first_start_writes_the_empty_store_and_gives_the_rail_the_whole_window) {
  ShellApp shell;
  shell.start();

  EXPECT_EQ(shell.store_file(), write_store_text(Store{}));
  EXPECT_EQ(shell.runtime().webview_labels(), std::vector<std::string>{"rail"});
  auto rail = shell.runtime().webview("rail");
  ASSERT_TRUE(rail);
  EXPECT_EQ(rail->position, (fw::LogicalPosition{0, 0}));
  EXPECT_EQ(rail->size, (fw::LogicalSize{1280, 840}));

  shell.listen_to_view();
  View returned = sync_views(shell.handle());
  EXPECT_EQ(returned, View{});
  EXPECT_EQ(shell.view_events(),
            std::vector<std::string>{R"({"instances":[],"active":"","expanded":false})"});
}

TEST(SyncViews, setup_saves_makes_the_active_web_view_and_lays_out_before_any_page_listens) {
  ShellApp shell;
  // Valid but not in the writer's layout, so that a save shows.
  write_file(shell.store_folder() / "instances.json",
             R"({"instances":[["i0000000a","A","https://a.example/"],)"
             R"(["i0000000b","B","https://b.example/"]],"active":"i0000000b"})");
  shell.start();

  EXPECT_EQ(shell.store_file(), write_store_text(Store{{kA, kB}, kB.id}));
  auto webview = shell.runtime().webview("inst-" + kB.id);
  ASSERT_TRUE(webview);
  EXPECT_EQ(webview->size, (fw::LogicalSize{1212, 840}));
  EXPECT_EQ(shell.runtime().webview("rail")->size, (fw::LogicalSize{68, 840}));
  // The rail page had not subscribed yet: that first event reached nobody, and the page asks.
  EXPECT_TRUE(shell.runtime().delivered_events().empty());
  EXPECT_EQ(shell.command("get_view").value, view_value(Store{{kA, kB}, kB.id}, false));
}

TEST(SyncViews, added_instance_gets_its_web_view_in_main_beside_the_rail) {
  ShellApp shell;
  shell.start();
  shell.listen_to_view();

  std::string id = shell.add_instance("Beispiel", "Example.COM/pfad");

  auto webview = shell.runtime().webview("inst-" + id);
  ASSERT_TRUE(webview);
  EXPECT_EQ(webview->window_label, "main");
  EXPECT_EQ(webview->start_url, "https://example.com/pfad");
  EXPECT_FALSE(webview->local);
  EXPECT_FALSE(webview->native_drop_handler);
  EXPECT_EQ(webview->position, (fw::LogicalPosition{68, 0}));
  EXPECT_EQ(webview->size, (fw::LogicalSize{1212, 840}));
  EXPECT_TRUE(webview->visible);
  EXPECT_EQ(shell.store_file(),
            write_store_text(Store{{{id, "Beispiel", "https://example.com/pfad"}}, id}));
  ASSERT_EQ(shell.view_events().size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(shell.view_events()[0])["active"], id);
}

TEST(SyncViews, new_web_view_starts_at_x_68_with_800_by_600_until_the_layout_moves_it) {
  ShellApp shell;
  shell.start();
  shell.runtime().fail(Operation::SetWebviewPosition);
  shell.runtime().fail(Operation::SetWebviewSize);

  std::string id = shell.add_instance("", "example.com");

  auto webview = shell.runtime().webview("inst-" + id);
  ASSERT_TRUE(webview);
  EXPECT_EQ(webview->position, (fw::LogicalPosition{68, 0}));
  EXPECT_EQ(webview->size, (fw::LogicalSize{800, 600}));
}

TEST(SyncViews, switching_back_makes_no_second_web_view) {
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kA.id});
  shell.start();
  shell.command("switch_instance", {{"id", kB.id}});
  shell.runtime().clear_log();

  shell.command("switch_instance", {{"id", kA.id}});

  EXPECT_EQ(count_in_log(shell, "create_webview"), 0u);
  EXPECT_EQ(shell.runtime().webview_labels(),
            (std::vector<std::string>{"rail", "inst-" + kA.id, "inst-" + kB.id}));
  EXPECT_TRUE(shell.runtime().webview("inst-" + kA.id)->visible);
  EXPECT_FALSE(shell.runtime().webview("inst-" + kB.id)->visible);
}

TEST(SyncViews, first_of_two_instances_sharing_the_active_id_gives_the_address) {
  ShellApp shell;
  shell.write_store(Store{{{"i00000001", "Erste", "https://first.example/"},
                           kB,
                           {"i00000001", "Zweite", "https://second.example/"}},
                          "i00000001"});
  shell.start();

  auto webview = shell.runtime().webview("inst-i00000001");
  ASSERT_TRUE(webview);
  EXPECT_EQ(webview->start_url, "https://first.example/");
  EXPECT_EQ(count_in_log(shell, "create_webview inst-"), 1u);
}

TEST(SyncViews, active_instance_with_a_refused_address_gets_no_web_view_but_stays_active) {
  const Instance ftp{"i0000000f", "Dateien", "ftp://files.example/"};
  ShellApp shell;
  shell.write_store(Store{{ftp, kB}, ftp.id});
  shell.start();
  shell.listen_to_view();

  CallResult answer = shell.command("set_expanded", {{"expanded", false}});

  expect_synced(shell, answer, Store{{ftp, kB}, ftp.id}, false, "ftp");
  EXPECT_EQ(shell.runtime().webview_labels(), std::vector<std::string>{"rail"});
}

TEST(SyncViews, two_syncs_in_a_row_save_twice_and_send_two_identical_events) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  shell.listen_to_view();

  View first = sync_views(shell.handle());
  auto first_file = shell.store_file();
  shell.remove_store_file();
  View second = sync_views(shell.handle());

  EXPECT_EQ(first, second);
  EXPECT_EQ(first_file, write_store_text(Store{{kA}, kA.id}));
  EXPECT_EQ(shell.store_file(), first_file);
  auto events = shell.view_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], events[1]);
  EXPECT_EQ(count_in_log(shell, "create_webview inst-"), 1u);
}

TEST(SyncViews, removing_the_active_instance_with_the_form_open_makes_the_next_web_view_hidden) {
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kA.id});
  shell.start();
  shell.command("set_expanded", {{"expanded", true}});
  ASSERT_FALSE(shell.runtime().webview("inst-" + kB.id));

  shell.command("remove_instance", {{"id", kA.id}});

  auto webview = shell.runtime().webview("inst-" + kB.id);
  ASSERT_TRUE(webview);
  EXPECT_FALSE(webview->visible);
  EXPECT_EQ(shell.runtime().webview("rail")->size, (fw::LogicalSize{1280, 840}));
  EXPECT_EQ(shell.view(), (View{{kB}, kB.id, true}));
}

TEST(SyncViews, web_view_that_could_not_be_made_is_tried_again_at_the_next_sync) {
  ShellApp shell;
  shell.start();
  shell.runtime().fail(Operation::CreateWebview);
  std::string id = shell.add_instance("", "example.com");
  ASSERT_FALSE(shell.runtime().webview("inst-" + id));

  shell.runtime().heal(Operation::CreateWebview);
  shell.command("set_expanded", {{"expanded", false}});

  ASSERT_TRUE(shell.runtime().webview("inst-" + id));
  EXPECT_TRUE(shell.runtime().webview("inst-" + id)->visible);
}

TEST(SyncViews, failed_event_delivery_still_answers_the_command) {
  ShellApp shell;
  shell.start();
  shell.listen_to_view();
  shell.runtime().fail(Operation::DeliverEvent);

  CallResult answer = shell.command("set_expanded", {{"expanded", true}});

  EXPECT_EQ(answer.kind, CallResult::Kind::Resolved);
  EXPECT_EQ(answer.value, view_value(Store{}, true));
  EXPECT_TRUE(shell.view_events().empty());
}

}  // namespace
}  // namespace brindlemoor::test_support
