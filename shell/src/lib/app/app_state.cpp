/*
 * Looks up the AppState that the framework manages and turns its absence into a panic through
 * app_state_not_managed.
 */
#include "shell/src/lib/app/app_state.h"

#include <string>

namespace brindlemoor {

AppState& app_state(const fw::ApplicationHandle& app) {
  AppState* state = fw::app_state<AppState>(app);
  if (state == nullptr) app_state_not_managed();
  return *state;
}

void app_state_not_managed() {
  base::panic("state() called before manage() for " + std::string(AppState::type_path));
}

}  // namespace brindlemoor
