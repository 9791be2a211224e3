#pragma once

// What the framework remembers of the user's actions in one web view, so that its page acts
// outside itself (a new window, a routed navigation, a download, printing) on the user's behalf
// only, as a browser's page does.
//
// The user acts in a web view when a button or key press reaches it. The action counts for
// kUserActionLifetime (webview.h), and the first thing that the page starts outside itself spends
// it: a page that asks for a hundred windows on one click gets one, and a page that starts things
// while nobody touches it gets none. Downloads are the one kind that a click buys several of
// (kDownloadsPerAction), as a page's "save all attachments" needs. Without an action the page may
// still start one download in kUnpromptedDownloadInterval: sites start a prepared export, or a
// "your download begins" page its file, by themselves.
//
// Threading: none of its own; the web view's record holds it under the registry lock.

#include <chrono>
#include <optional>

namespace fw::detail {

class UserActions {
 public:
  using Clock = std::chrono::steady_clock;

  // A button or key press reached the web view at `at`; it replaces an earlier one.
  void note(Clock::time_point at);
  // Spends the latest action: true when there is one from at most kUserActionLifetime before
  // `now` that nothing has spent yet.
  bool take(Clock::time_point now);
  // Whether the page may start a download at `now`: on an unspent action (which it spends), on
  // the action that an earlier download spent while it counts and has bought fewer than
  // kDownloadsPerAction, or else alone, at most once in kUnpromptedDownloadInterval.
  bool take_download(Clock::time_point now);
  // Whether the page may start a download without the user's action at `now`: true at most once
  // in kUnpromptedDownloadInterval.
  bool take_unprompted_download(Clock::time_point now);

 private:
  // The action that downloads spent, and how many it bought.
  struct DownloadBurst {
    Clock::time_point action;
    int downloads = 0;
  };

  std::optional<Clock::time_point> action_;
  std::optional<DownloadBurst> burst_;
  std::optional<Clock::time_point> unprompted_download_;
};

}  // namespace fw::detail
