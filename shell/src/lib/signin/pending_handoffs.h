#pragma once

// The sign-in hand-offs whose listeners still wait for the browser's callback, by the instance web
// view that started them. A sign-in start that a page makes without the user (a service whose
// login page goes straight on to its identity provider) reuses a pending hand-off of its web view
// instead of opening the browser and another listener.
//
// Threading: any thread (behind its own lock); a hand-off stops pending on its listener's thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/mutex.h"

namespace brindlemoor {

class PendingHandoffs {
 public:
  // A mark for a new hand-off of the web view `view_label`: the hand-off pends while the mark
  // lives (its listener's thread holds it).
  [[nodiscard]] std::shared_ptr<const void> mark(std::string_view view_label);
  // Whether a hand-off of the web view pends.
  bool pending(std::string_view view_label);

 private:
  base::Mutex<std::multimap<std::string, std::weak_ptr<const void>, std::less<>>> marks_;
};

}  // namespace brindlemoor
