#pragma once

// The private folders that hold downloaded installers. They lie in the updates folder
// ($XDG_STATE_HOME/<identifier>/updates: programs may run there, where /tmp is often mounted
// noexec, and the engine's sandbox gives no web process that folder, as it gives them the whole
// cache home), one per download, named "update-" and six random characters, mode 0700. The
// process that made a folder holds a lock on it for as long as it lives, so that another start of
// the program leaves a download in progress alone; the folder of an installer that has run goes
// at the next start.
//
// Threading: any thread; an InstallFolder belongs to one owner.

#include <filesystem>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "platform/updater/update_error.h"

namespace updater {

class InstallFolder {
 public:
  // Makes `updates_folder` (private, with the missing folders above it) when it is missing, and a
  // fresh folder in it, locked by this process. Error: "Could not make a folder for the update: "
  // and the operating system's text.
  [[nodiscard]] static base::Result<InstallFolder, UpdateError> make(
      const std::filesystem::path& updates_folder);

  InstallFolder(InstallFolder&&) noexcept = default;
  InstallFolder& operator=(InstallFolder&&) = delete;
  InstallFolder(const InstallFolder&) = delete;
  InstallFolder& operator=(const InstallFolder&) = delete;
  // Removes the folder with everything in it. (A process that ends inside an installation never
  // gets here: the folder stays for its installer and the lock goes with the process.)
  ~InstallFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  InstallFolder(std::filesystem::path path, base::UniqueFd lock)
      : path_(std::move(path)), lock_(std::move(lock)) {}
  std::filesystem::path path_;
  base::UniqueFd lock_;  // an open descriptor of the folder, holding its lock; none once moved from
};

// Removes every install folder in `folder` that no running process holds. Failures are ignored:
// what cannot be removed now goes at a later start.
void remove_stale_install_folders(const std::filesystem::path& folder);

}  // namespace updater
