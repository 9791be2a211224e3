#pragma once

// When the user learns that the list of instances cannot be saved. Every change is saved whole, so
// a failed save loses nothing for good as long as a later one succeeds; but changes that never
// reach the file are gone at quit, and the user must learn that: once, not at every change, and
// not for a save that would only have written again what the file holds already (the save at
// start-up of a store file that the user made read-only on purpose).

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

// What the program knows of its saves. Plain value, pure functions; AppState keeps the program's
// one.
struct SaveWatch {
  // What the store file holds, as far as the program knows: the Store of the last save that
  // succeeded, or of the first save (the one at start-up, of the Store just loaded).
  std::optional<Store> on_file;
  // The user has been told of a failed save since the last save that succeeded.
  bool told = false;
};

// Takes one save's outcome into the record. True when the user is to be told now: the save
// failed, it held changes that the file lacks, and the user has not been told since the last save
// that succeeded.
[[nodiscard]] bool take_save_outcome(SaveWatch& watch, const Store& store, bool saved);

// The message for a failed save of `file`, with the system's reason.
std::string failed_save_text(const std::filesystem::path& file, const std::error_code& reason);

}  // namespace brindlemoor
