#pragma once

// Saves of the Store that leave the calling thread at once. The writing, and the waits until the
// disk has the new file (tens of milliseconds on a busy disk), happen on a thread of the saver's
// own, so that a change's frame on the screen (a switch of instances) does not wait for them. The
// saves are written in the order they were asked for, each a copy of the Store as it was then; a
// save asked for while an earlier one is still being written replaces any other that waits, since
// the file's last content is what counts. Each write's outcome goes to the save's own callback.
//
// Threading: `save` and `finish` from any thread. The thread starts with the first save and lives
// until the saver goes; the process's saver (store_saver) goes when the process ends normally
// (std::exit), after the saves asked for so far have been written.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/thread.h"
#include "shell/src/lib/instances/atomic_write.h"
#include "shell/src/lib/instances/file_system.h"
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

class StoreSaver {
 public:
  // Called on the saver's thread with the Store written and how its write ended; not called for a
  // save that a later one replaced before its turn.
  using Written = std::function<void(const Store&, const base::Result<void, WriteFailure>&)>;

  // Writes through `files`, which must outlive the saver.
  explicit StoreSaver(FileSystem& files);
  // Finishes the saves asked for, then ends the thread.
  ~StoreSaver();
  StoreSaver(const StoreSaver&) = delete;
  StoreSaver& operator=(const StoreSaver&) = delete;

  // Saves `store` as "instances.json" in `dir` as save_store_with does, soon, on the saver's
  // thread, then calls `written` (when given) there with the outcome.
  void save(std::filesystem::path dir, Store store, Written written = {});
  // Returns once every save asked for before the call has been written (or replaced), and the
  // callbacks of those written have returned.
  void finish();

 private:
  void write_waiting();

  FileSystem& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Waiting {
    std::filesystem::path dir;
    Store store;
    Written written;
  };
  std::optional<Waiting> waiting_;
  std::uint64_t asked_ = 0;    // saves asked for
  std::uint64_t written_ = 0;  // of those, the ones whose turn is over (written or replaced)
  bool stopping_ = false;
  bool broken_ = false;  // the thread ended with a panic; callers write themselves
  std::optional<base::JoinHandle<void>> thread_;
};

// The process's saver, on the real file system.
StoreSaver& store_saver();

}  // namespace brindlemoor
