#include "shell/src/updater/package_notice.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/base/private_folder.h"
#include "platform/framework/dialog.h"
#include "platform/framework/paths.h"
#include "shell/src/updater/update_dialogs.h"

namespace brindlemoor {
namespace {

constexpr const char* kRecordName = "update-notice";

std::optional<std::filesystem::path> record_file(const fw::ApplicationHandle& app) {
  auto state = fw::app_state_dir(fw::path_service(app));
  if (!state) return std::nullopt;
  return *state / kRecordName;
}

// The version last told about; empty when none can be read.
std::string told_version(const std::filesystem::path& record) {
  std::ifstream in(record);
  std::string version;
  std::getline(in, version);
  return version;
}

// Written beside the record and renamed over it, so that a cut write leaves the old record.
void remember(const std::filesystem::path& record, const std::string& version) {
  if (!base::make_private_folders(record.parent_path())) return;
  const std::filesystem::path written = record.string() + ".new";
  {
    std::ofstream out(written, std::ios::trunc);
    out << version << '\n';
    if (!out.flush()) return;
  }
  std::error_code ignored;
  std::filesystem::rename(written, record, ignored);
}

}  // namespace

std::string package_notice_text(const updater::AvailableUpdate& update) {
  return "Version " + update.version + " ist da (du hast " + update.current_version +
         "). Du bekommst sie \u00fcber die Paketverwaltung deines Systems.";
}

void tell_update_comes_through_package_management(const fw::ApplicationHandle& app,
                                                  const updater::AvailableUpdate& update,
                                                  bool interactive) {
  const std::optional<std::filesystem::path> record = record_file(app);
  // 1. The periodic check tells about a version once.
  if (!interactive && record && told_version(*record) == update.version) return;
  // 2. Remembered first, then told.
  if (record) remember(*record, update.version);
  fw::MessageDialog notice =
      fw::new_message_box(fw::dialog_state(app), package_notice_text(update));
  fw::set_dialog_title(notice, "Neue Version von Brindlemoor");
  (void)show_dialog_and_wait(app, std::move(notice));
}

}  // namespace brindlemoor
