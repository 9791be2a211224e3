#include "shell/src/updater/update_check.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/base/text.h"
#include "platform/framework/context.h"
#include "platform/framework/dialog.h"
#include "platform/updater/download_and_install.h"
#include "platform/updater/program_file.h"
#include "shell/config/app_config.h"
#include "shell/src/updater/diagnostic_line.h"
#include "shell/src/updater/manifest_check.h"
#include "shell/src/updater/package_notice.h"
#include "shell/src/updater/update_dialogs.h"
#include "shell/src/updater/update_slot.h"

namespace brindlemoor {
namespace {

constexpr std::chrono::seconds kFirstCheckDelay{5};
constexpr std::chrono::seconds kCheckPause{21600};

// The variable's value when it is set to valid UTF-8, also when empty.
std::optional<std::string> env_value_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// The question about an update, "Jetzt aktualisieren" (accept) or "Später".
fw::MessageDialog update_question(const fw::ApplicationHandle& app,
                                  const updater::AvailableUpdate& update) {
  fw::MessageDialog question = fw::new_message_box(
      fw::dialog_state(app), "Version " + update.version + " ist da (du hast " +
                                 update.current_version +
                                 "). Jetzt aktualisieren? Die App startet danach neu.");
  fw::set_dialog_title(question, "Neue Version von Brindlemoor");
  fw::set_dialog_buttons(question, "Jetzt aktualisieren", "Sp\u00e4ter");
  return question;
}

void tell_update_in_preparation(const fw::ApplicationHandle& app, const std::string& version) {
  show_message(app, "Das Update auf Version " + version + " wird schon vorbereitet.",
               fw::MessageKind::Info);
}

}  // namespace

UpdateChecks program_update_checks() { return {periodic_update_check, manual_update_check}; }

void periodic_update_check(fw::ApplicationHandle app) {
  run_periodic_checks(base::system_monotonic_clock(), [&app] { check_for_updates(app, false); });
}

void manual_update_check(fw::ApplicationHandle app) { check_for_updates(app, true); }

void run_periodic_checks(base::MonotonicClock& clock, const std::function<void()>& check) {
  clock.sleep(kFirstCheckDelay);
  for (;;) {
    check();
    // The pause runs from the end of a check, however long the check (and its dialogs) took.
    clock.sleep(kCheckPause);
  }
}

void check_for_updates(const fw::ApplicationHandle& app, bool interactive) {
  // 1. One update at a time: while one is prepared, a check would only offer it again.
  if (auto preparing = program_update_slot().holder()) {
    if (interactive) tell_update_in_preparation(app, *preparing);
    return;
  }

  // 2. The endpoint: the environment's, else the built-in one.
  const std::string endpoint =
      env_value_text(kUpdateEndpointVariable).value_or(std::string(kUpdateEndpoint));

  // 3. The check.
  CheckOutcome outcome = wait_for_check(app, endpoint);

  // 4. The diagnostic line, for every check, before any dialog.
  write_diagnostic_line(diagnostic_line(endpoint, outcome));

  // 5. An error: told only when asked for.
  if (!outcome) {
    if (interactive) {
      show_message(
          app,
          "Die Pr\u00fcfung auf Updates ging nicht: " + updater::update_error_text(outcome.error()),
          fw::MessageKind::Warning);
    }
    return;
  }

  // 6. No update: told only when asked for.
  if (!*outcome) {
    if (interactive) {
      const std::string version = fw::app_context(app).package_info.version.to_string();
      show_message(app, "Du hast die neueste Version (" + version + ").", fw::MessageKind::Info);
    }
    return;
  }

  // 7. An update that the program cannot install where it runs comes through the package
  //    management: said, not offered.
  const updater::AvailableUpdate& update = **outcome;
  if (updater::in_place_install_refusal(update.download.program,
                                        update.download.services.places.package_lists)) {
    tell_update_comes_through_package_management(app, update, interactive);
    return;
  }

  // 8. An update, in both modes: ask.
  if (!show_dialog_and_wait(app, update_question(app, update))) return;

  // 9. Accepted: only if no other accepted update is being prepared meanwhile.
  std::optional<UpdateSlot::Hold> slot = program_update_slot().take(update.version);
  if (!slot) {
    tell_update_in_preparation(app, program_update_slot().holder().value_or(update.version));
    return;
  }

  // 10. Download, verify, install; progress is not shown. A successful installation ends the
  //     process inside, so the restart is reached only where an installation returns.
  auto installed = updater::download_and_install(
      update, [](std::size_t) {}, [] {});
  if (installed) fw::restart_app(app);

  // 11. A failed update is told in both modes; the program goes on, and the slot is free again.
  slot.reset();
  show_message(app, "Das Update ging nicht: " + updater::update_error_text(installed.error()),
               fw::MessageKind::Warning);
}

}  // namespace brindlemoor
