#include "shell/src/lib/instances/save_watch.h"

namespace brindlemoor {

bool take_save_outcome(SaveWatch& watch, const Store& store, bool saved) {
  // 1. Saved: the file holds it all, and a later failure is news again.
  if (saved) {
    watch.on_file = store;
    watch.told = false;
    return false;
  }
  // 2. The first save is of what the program found at start-up: nothing of the user's is lost.
  if (!watch.on_file) {
    watch.on_file = store;
    return false;
  }
  // 3. Nothing that the file lacks, or told already.
  if (*watch.on_file == store || watch.told) return false;
  // 4. Changes that would be lost at quit.
  watch.told = true;
  return true;
}

std::string failed_save_text(const std::filesystem::path& file, const std::error_code& reason) {
  return "Die Leiste lie\u00df sich nicht speichern: " + reason.message() + " (" + file.string() +
         "). Deine \u00c4nderungen gehen beim Beenden verloren, bis das Speichern wieder "
         "klappt. Brindlemoor versucht es bei jeder \u00c4nderung wieder.";
}

}  // namespace brindlemoor
