#pragma once

// The one record of mutable state that the shell's parts share, registered once as the
// framework's managed state and owned by it for the life of the process.
//
// Locks: `store` and `expanded` are separate poisoning locks. Where both are held (only
// switch_instance), `store` is taken first and `expanded` released first. No lock is held while
// calling sync_views or snapshot_view, which take them again (the locks are not re-entrant).
// A poisoned lock is fatal at the locking site, except in the save step of sync_views.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>

#include "platform/base/mutex.h"
#include "platform/framework/app.h"
#include "shell/src/lib/instances/save_watch.h"
#include "shell/src/lib/instances/store.h"
#include "shell/src/lib/signin/pending_handoffs.h"

namespace brindlemoor {

struct AppState {
  // The name under which the framework reports this type.
  static constexpr std::string_view type_path = "brindlemoor_desktop_lib::AppState";

  base::Mutex<Store> store;
  // Numbers viewer windows; only ever increased, in one atomic step.
  std::atomic<std::uint32_t> viewer_counter{0};
  // True while the rail fills the main window to show its form for a new instance.
  base::Mutex<bool> expanded{false};
  // True while the rail page's popup is open: the rail then covers the whole window (layout_views).
  // Set only by the page command set_popup_open; read without the other locks.
  std::atomic<bool> popup_open{false};
  // The saves' outcomes, for telling the user of a failed one (save_watch.h). Locked only where
  // sync_views's saves end, on the store saver's thread (store_saver.h), one save after the other.
  base::Mutex<SaveWatch> save_watch;
  // The sign-in hand-offs still waiting for the browser, by instance web view (its own lock).
  PendingHandoffs handoffs;
  // The destinations given to downloads that have not ended yet. Their names are taken although
  // the engine may not have made their files yet; each is released when its download ends.
  base::Mutex<std::set<std::filesystem::path>> running_downloads;
};

// The managed AppState; stops the program through app_state_not_managed when none is registered.
AppState& app_state(const fw::ApplicationHandle& app);

// Panics with "state() called before manage() for brindlemoor_desktop_lib::AppState".
[[noreturn]] void app_state_not_managed();

}  // namespace brindlemoor
