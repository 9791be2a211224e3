// What the program does when the process behind one of its pages ends: each of its web views loads
// its page again by itself, the rail gives up its popup first, and a page that ends again at once
// shows the notice instead of being restarted in a loop.

#include "shell/src/lib/views/page_recovery.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/webview.h"
#include "shell/src/lib/pages/viewer_window.h"
#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

using fw::PageProcessEnd;

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');

class ManualClock final : public base::MonotonicClock {
 public:
  TimePoint now() override { return now_; }
  void sleep(std::chrono::milliseconds duration) override { now_ += duration; }

 private:
  TimePoint now_{};
};

// The runtime's log entries since `from` that name the web view.
std::vector<std::string> entries_for(const ShellApp& shell, std::size_t from,
                                     const std::string& label) {
  std::vector<std::string> found;
  const auto log = shell.runtime().log();
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i].ends_with(" " + label)) found.push_back(log[i]);
  }
  return found;
}

TEST(PageRecovery, every_view_of_the_program_loads_its_page_again_then_shows_the_notice) {
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kA.id});
  shell.start();
  shell.command("switch_instance", {{"id", kB.id}});  // a's view lives on, hidden
  open_viewer_window(shell.handle(), *url::url_parse("https://a.example/liste"));
  shell.runtime().run_pending();
  const std::string viewer = std::string(kViewerLabelPrefix) + "0";
  ASSERT_TRUE(shell.runtime().webview(viewer));

  for (const std::string& label : {"inst-" + kA.id, "inst-" + kB.id, viewer, std::string("rail")}) {
    // The first end: the page is loaded again, in the background too.
    std::size_t from = shell.runtime().log().size();
    shell.runtime().end_page_process(label, PageProcessEnd::Crashed);
    shell.runtime().run_pending();
    EXPECT_EQ(entries_for(shell, from, label), std::vector<std::string>{"reload_webview " + label})
        << label;
    EXPECT_FALSE(shell.runtime().webview(label)->notice) << label;

    // Ended again at once (the memory limit too): the notice, and no loop of restarts.
    from = shell.runtime().log().size();
    shell.runtime().end_page_process(label, PageProcessEnd::OutOfMemory);
    shell.runtime().run_pending();
    EXPECT_EQ(entries_for(shell, from, label),
              std::vector<std::string>{"show_page_notice " + label})
        << label;
    ASSERT_TRUE(shell.runtime().webview(label)->notice) << label;
    EXPECT_EQ(shell.runtime().webview(label)->notice->title, "Die Seite ist abgestürzt") << label;
  }
}

TEST(PageRecovery, rail_gives_up_its_popup_so_that_it_no_longer_covers_the_window) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  shell.command("set_popup_open", {{"open", true}});
  ASSERT_EQ(shell.runtime().webview("rail")->size.width, 1280);

  shell.runtime().end_page_process("rail", PageProcessEnd::Crashed);
  shell.runtime().run_pending();

  EXPECT_FALSE(shell.state().popup_open.load());
  EXPECT_EQ(shell.runtime().webview("rail")->size, (fw::LogicalSize{68, 840}));
  EXPECT_TRUE(shell.runtime().webview("inst-" + kA.id)->visible);
  EXPECT_EQ(shell.runtime().log().back(), "reload_webview rail");
}

TEST(PageRecovery, restart_policy_over_time_table) {
  struct Step {
    std::chrono::milliseconds after;  // since the step before
    PageProcessEnd end;
    const char* expected;  // the log entry, or "" for none
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  };
  using std::chrono::milliseconds;
  const milliseconds quick = kQuickRepeat - milliseconds(1);
  const std::vector<Row> rows = {
      {"ended_by_the_program_is_left_alone",
       {{milliseconds(0), PageProcessEnd::EndedByProgram, ""}}},
      {"again_just_within_the_quick_repeat_gets_the_notice",
       {{milliseconds(0), PageProcessEnd::Crashed, "reload_webview"},
        {quick, PageProcessEnd::Crashed, "show_page_notice"}}},
      {"again_after_the_quick_repeat_is_restarted_again",
       {{milliseconds(0), PageProcessEnd::Crashed, "reload_webview"},
        {kQuickRepeat, PageProcessEnd::Crashed, "reload_webview"},
        {quick, PageProcessEnd::OutOfMemory, "show_page_notice"}}},
      {"a_notice_does_not_count_as_a_restart",
       {{milliseconds(0), PageProcessEnd::Crashed, "reload_webview"},
        {milliseconds(1), PageProcessEnd::Crashed, "show_page_notice"},
        {quick, PageProcessEnd::Crashed, "reload_webview"}}},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    shell.start();
    ManualClock clock;
    auto main = fw::window_by_label(shell.handle(), "main");
    auto builder = fw::describe_webview(
        "seite", fw::WebviewUrl::external(*url::url_parse("https://a.example/")));
    fw::set_page_process_handler(builder, recover_page(clock));
    ASSERT_TRUE(fw::add_child_webview(*main, std::move(builder), {0, 0}, {100, 100}));
    for (const Step& step : row.steps) {
      clock.sleep(step.after);
      const std::size_t from = shell.runtime().log().size();
      shell.runtime().end_page_process("seite", step.end);
      const auto entries = entries_for(shell, from, "seite");
      if (std::string_view(step.expected).empty()) {
        EXPECT_TRUE(entries.empty()) << row.name;
      } else {
        EXPECT_EQ(entries, std::vector<std::string>{std::string(step.expected) + " seite"})
            << row.name;
      }
    }
  }
}

}  // namespace
}  // namespace brindlemoor::test_support
