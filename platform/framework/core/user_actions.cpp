#include "platform/framework/core/user_actions.h"

#include "platform/framework/webview.h"

namespace fw::detail {

void UserActions::note(Clock::time_point at) { action_ = at; }

bool UserActions::take(Clock::time_point now) {
  // 1. Nothing since the last thing, or too long ago: the page acts alone.
  if (!action_ || now - *action_ > kUserActionLifetime) return false;
  // 2. One action, one thing.
  action_.reset();
  return true;
}

bool UserActions::take_download(Clock::time_point now) {
  // 1. A fresh action: the first download of its burst spends it.
  const std::optional<Clock::time_point> action = action_;
  if (take(now)) {
    burst_ = DownloadBurst{*action, 1};
    return true;
  }
  // 2. The action that a download spent buys the downloads that follow while it counts.
  if (burst_ && now - burst_->action <= kUserActionLifetime &&
      burst_->downloads < kDownloadsPerAction) {
    ++burst_->downloads;
    return true;
  }
  // 3. Otherwise the page downloads alone, now and then.
  return take_unprompted_download(now);
}

bool UserActions::take_unprompted_download(Clock::time_point now) {
  // 1. One download alone in each interval.
  if (unprompted_download_ && now - *unprompted_download_ < kUnpromptedDownloadInterval) {
    return false;
  }
  unprompted_download_ = now;
  return true;
}

}  // namespace fw::detail
