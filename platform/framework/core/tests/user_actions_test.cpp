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

}  // namespace
}  // namespace fw::detail
