#include "shell/src/updater/update_check.h"

#include <chrono>
#include <thread>

namespace brindlemoor {

void periodic_update_check(fw::ApplicationHandle app) {
  std::this_thread::sleep_for(std::chrono::seconds(5));
  for (;;) {
    check_for_updates(app, false);
    std::this_thread::sleep_for(std::chrono::seconds(21600));
  }
}

void manual_update_check(fw::ApplicationHandle app) { check_for_updates(app, true); }

void check_for_updates(const fw::ApplicationHandle& app, bool interactive) {
  // The manifest check and its dialogs arrive with the update facility.
  (void)app;
  (void)interactive;
}

}  // namespace brindlemoor
