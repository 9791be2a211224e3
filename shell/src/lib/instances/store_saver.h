#pragma once

// Saves of the Store that leave the calling thread at once. The writing, and the waits until the
// disk has the new file (tens of milliseconds on a busy disk), happen on a thread of the saver's
// own, so that a change's frame on the screen (a switch of instances) does not wait for them. The
// saves are written in the order they were asked for, each a copy of the Store as it was then; a
// save asked for while an earlier one is still being written replaces any other that waits, since
// the file's last content is what counts.
//
// Threading: `save` and `finish` from any thread. The thread starts with the first save and lives
// until the saver goes; the process's saver (store_saver) goes when the process ends normally
// (std::exit), after the saves asked for so far have been written.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/base/thread.h"
#include "shell/src/lib/instances/file_system.h"
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

class StoreSaver {
 public:
  // Writes through `files`, which must outlive the saver.
  explicit StoreSaver(FileSystem& files);
  // Finishes the saves asked for, then ends the thread.
  ~StoreSaver();
  StoreSaver(const StoreSaver&) = delete;
  StoreSaver& operator=(const StoreSaver&) = delete;

  // Saves `store` as "instances.json" in `dir` as save_store does, soon, on the saver's thread.
  // Every failure is absorbed there, as save_store absorbs it.
  void save(std::filesystem::path dir, Store store);
  // Returns once every save asked for before the call has been written (or given up).
  void finish();

 private:
  void write_waiting();

  FileSystem& files_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::pair<std::filesystem::path, Store>> waiting_;
  std::uint64_t asked_ = 0;    // saves asked for
  std::uint64_t written_ = 0;  // of those, the ones whose turn is over (written or replaced)
  bool stopping_ = false;
  bool broken_ = false;  // the thread ended with a panic; callers write themselves
  std::optional<base::JoinHandle<void>> thread_;
};

// The process's saver, on the real file system.
StoreSaver& store_saver();

}  // namespace brindlemoor
