// The user's action in one web view over time: how long it counts, that one thing spends it, and
// the page's one download alone in each interval.

#include "platform/framework/core/user_actions.h"

#include <gtest/gtest.h>

#include "platform/framework/webview.h"

namespace fw::detail {
namespace {

using namespace std::chrono_literals;
using Clock = UserActions::Clock;

const Clock::time_point kStart{};

TEST(UserActions, action_counts_for_its_lifetime_and_once) {
  struct Row {
    const char* name;
    Clock::duration after;
    bool taken;
  };
  const Row rows[] = {
      {"at_once", 0s, true},
      {"within_the_lifetime", kUserActionLifetime - 1ms, true},
      {"at_its_end", kUserActionLifetime, true},
      {"after_it", kUserActionLifetime + 1ms, false},
  };
  for (const Row& row : rows) {
    UserActions actions;
    actions.note(kStart);
    EXPECT_EQ(actions.take(kStart + row.after), row.taken) << row.name;
    EXPECT_FALSE(actions.take(kStart + row.after)) << row.name << ": spent";
  }
}

TEST(UserActions, nothing_before_the_first_action_and_a_new_action_counts_anew) {
  UserActions actions;
  EXPECT_FALSE(actions.take(kStart));
  actions.note(kStart);
  actions.note(kStart + 4s);
  EXPECT_TRUE(actions.take(kStart + 8s));
  actions.note(kStart + 10s);
  EXPECT_TRUE(actions.take(kStart + 10s));
}

TEST(UserActions, page_alone_gets_one_download_in_each_interval) {
  UserActions actions;
  EXPECT_TRUE(actions.take_unprompted_download(kStart));
  EXPECT_FALSE(actions.take_unprompted_download(kStart + 1s));
  EXPECT_FALSE(actions.take_unprompted_download(kStart + kUnpromptedDownloadInterval - 1ms));
  EXPECT_TRUE(actions.take_unprompted_download(kStart + kUnpromptedDownloadInterval));
  // A refused one does not move the interval on.
  EXPECT_FALSE(actions.take_unprompted_download(kStart + kUnpromptedDownloadInterval + 9s));
  EXPECT_TRUE(actions.take_unprompted_download(kStart + 2 * kUnpromptedDownloadInterval));
  // Downloads alone leave the user's action alone.
  actions.note(kStart + 20s);
  EXPECT_FALSE(actions.take_unprompted_download(kStart + 21s));
  EXPECT_TRUE(actions.take(kStart + 21s));
}

TEST(UserActions, one_action_buys_a_bounded_burst_of_downloads_and_nothing_else) {
  struct Row {
    const char* name;
    Clock::duration after;  // of the action, when the page asks for the downloads
    int asked;
    int allowed;
  };
  // The page alone gets one download in each interval beside the burst.
  const Row rows[] = {
      {"save_all_of_four", 100ms, 4, 4},
      {"at_the_actions_end", kUserActionLifetime, 3, 3},
      {"too_many_for_one_click", 1s, kDownloadsPerAction + 5, kDownloadsPerAction + 1},
      {"after_the_action", kUserActionLifetime + 1ms, 4, 1},
  };
  for (const Row& row : rows) {
    UserActions actions;
    actions.note(kStart);
    int allowed = 0;
    for (int n = 0; n < row.asked; ++n) allowed += actions.take_download(kStart + row.after);
    EXPECT_EQ(allowed, row.allowed) << row.name;
    EXPECT_FALSE(actions.take(kStart + row.after)) << row.name << ": no window after downloads";
  }
}

TEST(UserActions, downloads_after_the_burst_need_a_new_action) {
  UserActions actions;
  actions.note(kStart);
  EXPECT_TRUE(actions.take_download(kStart));
  // The burst's action is over; the page's one download alone is left.
  EXPECT_TRUE(actions.take_download(kStart + kUserActionLifetime + 1ms));
  EXPECT_FALSE(actions.take_download(kStart + kUserActionLifetime + 2ms));
  actions.note(kStart + 7s);
  EXPECT_TRUE(actions.take_download(kStart + 7s));
  EXPECT_TRUE(actions.take_download(kStart + 8s));
}

TEST(UserActions, action_spent_on_a_window_buys_no_downloads) {
  UserActions actions;
  actions.note(kStart);
  EXPECT_TRUE(actions.take(kStart));
  EXPECT_TRUE(actions.take_download(kStart + 1ms));  // the page's one alone
  EXPECT_FALSE(actions.take_download(kStart + 2ms));
}

}  // namespace
}  // namespace fw::detail
