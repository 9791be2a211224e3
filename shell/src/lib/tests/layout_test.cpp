// The layout of window "main": the rail and the active instance's web view for the window's size
// and scale factor, after the window's events and after commands.

#include "shell/src/lib/views/layout.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/tests/shell_app.h"

namespace brindlemoor::test_support {
namespace {

using fw::LogicalPosition;
using fw::LogicalSize;
using fw::headless::Operation;

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');
// An instance's web view is looked up under "inst-" followed by its id, so the rows and the
// expected logs below name the views through these labels.
const std::string kLabelA = "inst-" + kA.id;
const std::string kLabelB = "inst-" + kB.id;

// Instances a and b, both with a web view, a active: b was active at start, then a was chosen.
void start_with_two_web_views(ShellApp& shell) {
  shell.write_store(Store{{kA, kB}, kB.id});
  shell.start();
  // b is active at start and a is chosen afterwards, which leaves a web view for each; every row
  // relies on that when it asserts that the rail, a and b all exist and that b is hidden.
  shell.command("switch_instance", {{"id", kA.id}});
}

TEST(Layout, views_follow_size_scale_mode_and_active_instance) {
  struct Row {
    const char* name;
    std::function<void(ShellApp&)> act;
    LogicalSize rail;
    std::optional<LogicalSize> shown_a;  // nothing: every instance web view hidden
    // The x of a's box is the rail's width. It stays 68 unless the row widens the rail with a
    // larger text size, as in 68 * 1.25 = 85 and 68 * 1.5 = 102.
    double shown_a_x = 68;
  };
  // Each row starts from a fresh window of 1280 by 840 logical pixels, and a's width is the window
  // width less the rail. For example, 1280 - 68 = 1212; physical 1920 by 1260 at 1.5 is again 1280
  // by 840; 2001 by 1201 at 2 gives 1000.5 by 600.5 with no rounding, so 932.5 wide; a 150 wide
  // window still gives a 100, since 68 + 100 = 168.
  const Row rows[] = {
      {"logical_1280_by_840",
       [](ShellApp& shell) { shell.runtime().resize("main", 1280, 840); },
       {68, 840},
       LogicalSize{1212, 840}},
      {"physical_1920_by_1260_at_1_5_is_the_same_layout",
       [](ShellApp& shell) { shell.runtime().change_scale_factor("main", 1.5, 1920, 1260); },
       {68, 840},
       LogicalSize{1212, 840}},
      {"exact_quotients_at_2",
       [](ShellApp& shell) { shell.runtime().change_scale_factor("main", 2, 2001, 1201); },
       {68, 600.5},
       LogicalSize{932.5, 600.5}},
      {"narrower_than_168_keeps_100",
       [](ShellApp& shell) { shell.runtime().resize("main", 150, 700); },
       {68, 700},
       LogicalSize{100, 700}},
      {"expanded_fills_the_window_with_the_rail",
       [](ShellApp& shell) {
         // With the form expanded, the rail takes the whole window and every instance view is
         // hidden.
         shell.command("set_expanded", {{"expanded", true}});
       },
       {1280, 840},
       std::nullopt},
      {"expanded_off_again_shows_the_active_one",
       [](ShellApp& shell) {
         shell.command("set_expanded", {{"expanded", true}});
         // a is hidden during this resize, so it gets its 932 by 700 box only when expanded goes
         // off and the layout shows it again.
         shell.runtime().resize("main", 1000, 700);
         shell.command("set_expanded", {{"expanded", false}});
       },
       {68, 700},
       LogicalSize{932, 700}},
      {"active_naming_nothing_shows_none",
       [](ShellApp& shell) {
         // This active id matches no instance, so no instance view is shown while the rail keeps
         // its narrow width.
         shell.state().store.lock_or_panic()->active = "i0000000f";
         // The resize, to the size the window already has, makes a layout run that reads the
         // active value written just before.
         shell.runtime().resize("main", 1280, 840);
       },
       {68, 840},
       std::nullopt},
      {"empty_active_shows_none",
       [](ShellApp& shell) {
         shell.state().store.lock_or_panic()->active = "";
         // The empty active value is handled like an id that matches nothing: no instance view is
         // shown.
         shell.runtime().resize("main", 1280, 840);
       },
       {68, 840},
       std::nullopt},
      {"unreadable_inner_size_gives_1280_by_840_at_any_factor",
       [](ShellApp& shell) {
         shell.runtime().fail(Operation::WindowInnerSize);
         // When the inner size can't be read, the physical 1000 by 700 isn't used; the layout
         // falls back to 1280 by 840 logical even at factor 2.
         shell.runtime().change_scale_factor("main", 2, 1000, 700);
       },
       {68, 840},
       LogicalSize{1212, 840}},
      {"unreadable_scale_factor_gives_1",
       [](ShellApp& shell) {
         shell.runtime().fail(Operation::WindowScaleFactor);
         // When the factor can't be read, it counts as 1, so physical 2000 by 1000 is taken as
         // logical, and a gets 2000 - 68 = 1932 by 1000.
         shell.runtime().change_scale_factor("main", 2, 2000, 1000);
       },
       {68, 1000},
       LogicalSize{1932, 1000}},
      {"open_popup_lays_the_rail_over_the_whole_window",
       [](ShellApp& shell) {
         // An open popup stretches the rail over the whole window, while a stays shown at 68 with
         // 1212 by 840 beneath it.
         shell.command("set_popup_open", {{"open", true}});
       },
       {1280, 840},
       LogicalSize{1212, 840}},
      {"open_popup_follows_a_resize",
       [](ShellApp& shell) {
         shell.command("set_popup_open", {{"open", true}});
         // With the popup open the rail follows the new size, 1000 by 700, and a gets 1000 - 68 =
         // 932.
         shell.runtime().resize("main", 1000, 700);
       },
       {1000, 700},
       LogicalSize{932, 700}},
      {"open_popup_over_the_form",
       [](ShellApp& shell) {
         shell.command("set_popup_open", {{"open", true}});
         // The popup and the expanded form together still give the rail the whole window, and a
         // stays hidden.
         shell.command("set_expanded", {{"expanded", true}});
       },
       {1280, 840},
       std::nullopt},
      {"closed_popup_gives_the_narrow_rail_back",
       [](ShellApp& shell) {
         shell.command("set_popup_open", {{"open", true}});
         // Closing the popup brings back the 68 wide rail and a's 1212 box.
         shell.command("set_popup_open", {{"open", false}});
       },
       {68, 840},
       LogicalSize{1212, 840}},
      // The page keeps its 68 CSS pixels, which the engine enlarges by the user's text size.
      {"large_text_widens_the_rail_and_moves_the_instance_view",
       [](ShellApp& shell) { shell.runtime().change_text_scale("main", 1.25); },
       {85, 840},
       LogicalSize{1195, 840},
       85},
      {"text_scale_and_scale_factor_together",
       [](ShellApp& shell) {
         shell.runtime().change_text_scale("main", 1.5);
         // The text scale gives a rail of 68 * 1.5 = 102. The window is 2000 / 2 by 1400 / 2 =
         // 1000 by 700, so a is 1000 - 102 = 898 wide at x 102.
         shell.runtime().change_scale_factor("main", 2, 2000, 1400);
       },
       {102, 700},
       LogicalSize{898, 700},
       102},
      {"large_text_with_the_popup_open_covers_the_window",
       [](ShellApp& shell) {
         shell.runtime().change_text_scale("main", 1.5);
         // With the popup open the rail covers all 1280, but a still starts after the 102 wide
         // rail and is 1280 - 102 = 1178 wide.
         shell.command("set_popup_open", {{"open", true}});
       },
       {1280, 840},
       LogicalSize{1178, 840},
       102},
      {"unreadable_text_scale_gives_1",
       [](ShellApp& shell) {
         shell.runtime().fail(Operation::WindowTextScale);
         // When the text scale can't be read, it counts as 1, so the 1.5 asked for is ignored and
         // the rail stays 68.
         shell.runtime().change_text_scale("main", 1.5);
       },
       {68, 840},
       LogicalSize{1212, 840}},
      {"refused_position_still_sizes_and_shows",
       [](ShellApp& shell) {
         shell.runtime().fail(Operation::SetWebviewPosition);
         // A refused position call doesn't stop the layout: the sizes for 1000 by 700 are still
         // set and a is still shown.
         shell.runtime().resize("main", 1000, 700);
       },
       {68, 700},
       LogicalSize{932, 700}},
  };
  for (const Row& row : rows) {
    // Each row builds its own shell, so no row sees state left over from another.
    ShellApp shell;
    start_with_two_web_views(shell);

    row.act(shell);

    auto rail = shell.runtime().webview("rail");
    auto a = shell.runtime().webview(kLabelA);
    auto b = shell.runtime().webview(kLabelB);
    ASSERT_TRUE(rail && a && b) << row.name;
    EXPECT_EQ(rail->position, (LogicalPosition{0, 0})) << row.name;
    EXPECT_EQ(rail->size, row.rail) << row.name;
    // a is the active instance in every row, so b never becomes visible.
    EXPECT_FALSE(b->visible) << row.name;
    EXPECT_EQ(a->visible, row.shown_a.has_value()) << row.name;
    if (row.shown_a) {
      // Every shown instance view sits at y 0, just right of the rail.
      EXPECT_EQ(a->position, (LogicalPosition{row.shown_a_x, 0})) << row.name;
      EXPECT_EQ(a->size, *row.shown_a) << row.name;
    }
  }
}

TEST(Layout, without_instances_the_rail_fills_the_window_whatever_expanded_says) {
  // The rail fills the window when there are no instances, whatever the expanded flag says; both
  // values are tried.
  for (bool expanded : {false, true}) {
    ShellApp shell;
    shell.start();
    shell.command("set_expanded", {{"expanded", expanded}});

    // Physical 1250 by 1000 at 1.25 is logical 1000 by 800, which the rail takes in full.
    shell.runtime().change_scale_factor("main", 1.25, 1250, 1000);

    EXPECT_EQ(shell.runtime().webview("rail")->size, (LogicalSize{1000, 800})) << expanded;
  }
}

// The calls follow the instances' list order rather than putting every hide before every show.
// Switching to b hides a first, while switching back to a shows a before b is hidden.
TEST(Layout, switch_hides_and_shows_in_the_list_order_of_the_instances) {
  struct Row {
    const char* name;
    const Instance& to;
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"to_the_second",
       kB,
       {"set_webview_position rail 0,0", "set_webview_size rail 68x840", "hide_webview " + kLabelA,
        "set_webview_position " + kLabelB + " 68,0", "set_webview_size " + kLabelB + " 1212x840",
        "show_webview " + kLabelB}},
      {"back_to_the_first",
       kA,
       {"set_webview_position rail 0,0", "set_webview_size rail 68x840",
        "set_webview_position " + kLabelA + " 68,0", "set_webview_size " + kLabelA + " 1212x840",
        "show_webview " + kLabelA, "hide_webview " + kLabelB}},
  };
  for (const Row& row : rows) {
    ShellApp shell;
    start_with_two_web_views(shell);
    // To switch back to the first instance, b has to be active first, so this switch happens
    // before the log is cleared.
    if (row.to.id == kA.id) shell.command("switch_instance", {{"id", kB.id}});
    // Clearing the log leaves only the calls made by the switch being tested for the comparison.
    shell.runtime().clear_log();

    shell.command("switch_instance", {{"id", row.to.id}});

    EXPECT_EQ(shell.runtime().log(), row.log) << row.name;
  }
}

// A web view that is shown comes to the front: the rail is brought there after it, and only while
// its popup is open.
TEST(Layout, open_popup_brings_the_rail_to_the_front_after_the_instance_view_is_shown) {
  ShellApp shell;
  start_with_two_web_views(shell);
  shell.runtime().clear_log();

  shell.command("set_popup_open", {{"open", true}});
  shell.command("set_popup_open", {{"open", false}});

  // Opening lays out the rail at 1280 by 840, shows a, hides b and then raises the rail above the
  // view just shown. Closing repeats the layout with the 68 wide rail and raises nothing.
  EXPECT_EQ(
      shell.runtime().log(),
      (std::vector<std::string>{
          "set_webview_position rail 0,0", "set_webview_size rail 1280x840",
          "set_webview_position " + kLabelA + " 68,0", "set_webview_size " + kLabelA + " 1212x840",
          "show_webview " + kLabelA, "hide_webview " + kLabelB, "raise_webview rail",
          "set_webview_position rail 0,0", "set_webview_size rail 68x840",
          "set_webview_position " + kLabelA + " 68,0", "set_webview_size " + kLabelA + " 1212x840",
          "show_webview " + kLabelA, "hide_webview " + kLabelB}));
}

// Told again while it is open, the popup took new content: the rail is drawn afresh, so that
// nothing of the popup before stays where the new one does not reach. Opening and closing give
// the rail a new size, which draws it afresh anyway.
TEST(Layout, popup_told_open_again_redraws_the_rail_and_nothing_else_does) {
  ShellApp shell;
  start_with_two_web_views(shell);
  // Counts the redraws of the rail in the whole log so far; the log is never cleared in this test.
  auto redraws = [&] {
    auto log = shell.runtime().log();
    return std::count(log.begin(), log.end(), "redraw_webview rail");
  };

  shell.command("set_popup_open", {{"open", true}});
  // The first open changes the rail's size, and that alone doesn't count as a redraw.
  EXPECT_EQ(redraws(), 0);
  shell.command("set_popup_open", {{"open", true}});
  shell.command("set_popup_open", {{"open", true}});
  // Each open after the first, while the popup is still open, adds exactly one redraw: here two.
  EXPECT_EQ(redraws(), 2);
  shell.command("set_popup_open", {{"open", false}});
  shell.command("set_popup_open", {{"open", false}});
  shell.runtime().resize("main", 1000, 700);
  // Closing, closing again and resizing add no redraw, since each of them only gives the rail a
  // new size.
  EXPECT_EQ(redraws(), 2);
  // After the closes, the resize gives the rail its narrow width at the new height.
  EXPECT_EQ(shell.runtime().webview("rail")->size, (LogicalSize{68, 700}));
}

TEST(Layout, hidden_web_view_keeps_its_box_until_it_is_shown_again) {
  ShellApp shell;
  start_with_two_web_views(shell);
  shell.command("set_expanded", {{"expanded", true}});

  // Both instance views are hidden by the expanded form when this resize arrives, so it sets no
  // new box on either of them.
  shell.runtime().resize("main", 1000, 700);

  EXPECT_EQ(shell.runtime().webview(kLabelA)->size, (LogicalSize{1212, 840}));
  // The boxes are still the 1212 by 840 that the views got while they were shown at 1280 by 840,
  // not 932 by 700.
  EXPECT_EQ(shell.runtime().webview(kLabelB)->size, (LogicalSize{1212, 840}));
}

TEST(Layout, window_events_other_than_resize_and_scale_change_lay_out_nothing) {
  using Kind = fw::WindowEvent::Kind;
  ShellApp shell;
  start_with_two_web_views(shell);
  shell.runtime().clear_log();

  for (Kind kind :
       {Kind::Moved, Kind::CloseRequested, Kind::Focused, Kind::ThemeChanged, Kind::DragDrop}) {
    // Each event carries a size of 1000 by 700, which must not be taken for a resize.
    shell.runtime().window_event("main", fw::WindowEvent{kind, {1000, 700}});
  }

  // The log is empty: no layout call was made for any of these kinds.
  EXPECT_TRUE(shell.runtime().log().empty());
  // Even the close request leaves window "main" in place.
  EXPECT_TRUE(shell.runtime().window("main"));
}

}  // namespace
}  // namespace brindlemoor::test_support
