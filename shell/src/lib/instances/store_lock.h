#pragma once

// One program per store folder: two programs that both saved into one folder would overwrite each
// other's instances. The running program holds a lock on its store folder for as long as it runs;
// a program that finds the folder's lock held by another leaves the folder alone.
//
// The lock is the kernel's advisory lock (flock) on the folder itself, so that nothing is added to
// the folder. The kernel gives it up when the holding process ends, however it ends, so a crashed
// program never keeps others out; a stopped one keeps its lock, as it keeps its store. The
// descriptor is closed on exec, so a restart of the program takes the lock afresh.
//
// Threading: the main thread, at start-up.

#include <filesystem>
#include <optional>

namespace brindlemoor {

enum class StoreFolderHold {
  Held,           // this process holds the folder's lock from now until it ends or execs
  HeldElsewhere,  // another process holds it
  NotLockable,    // no folder, or one that cannot be made, opened or locked (a file system
                  // without locks): nothing to decide by, as before there were locks
};

// Takes the lock on `dir`, making the folder (and its parents) when it is missing, as the first
// save would. This process holds at most one such lock: a lock on another folder takes the place
// of the one held before; asking again for the folder already held answers Held.
[[nodiscard]] StoreFolderHold hold_store_folder(const std::optional<std::filesystem::path>& dir);

}  // namespace brindlemoor
