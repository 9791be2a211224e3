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

bool UserActions::take_unprompted_download(Clock::time_point now) {
  // 1. One download alone in each interval.
  if (unprompted_download_ && now - *unprompted_download_ < kUnpromptedDownloadInterval) {
    return false;
  }
  unprompted_download_ = now;
  return true;
}

}  // namespace fw::detail
