/*
 * Tracks waiting hand-offs per web view by weak references: mark stores a weak pointer to a fresh
 * shared object that the listener thread holds, and pending reports whether any still lives,
 * erasing expired entries as it goes.
 */
#include "shell/src/lib/signin/pending_handoffs.h"

namespace brindlemoor {

std::shared_ptr<const void> PendingHandoffs::mark(std::string_view view_label) {
  auto mark = std::make_shared<const int>(0);
  marks_.lock_or_panic()->emplace(std::string(view_label), mark);
  return mark;
}

bool PendingHandoffs::pending(std::string_view view_label) {
  auto marks = marks_.lock_or_panic();
  auto [first, last] = marks->equal_range(view_label);
  bool any = false;
  // Hand-offs that ended are forgotten on the way.
  for (auto it = first; it != last;) {
    if (it->second.expired()) {
      it = marks->erase(it);
    } else {
      any = true;
      ++it;
    }
  }
  return any;
}

}  // namespace brindlemoor
