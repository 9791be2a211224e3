#pragma once

// Fetching an update's package into a private folder of its own (install_folder.h), written to
// the file while it arrives: the program's memory does not grow with the package. Blocks the
// calling thread until the package is whole or the download has failed; every wait is bounded.

#include <cstddef>
#include <filesystem>
#include <functional>

#include "platform/base/result.h"
#include "platform/base/unique_fd.h"
#include "platform/updater/available_update.h"
#include "platform/updater/install_folder.h"
#include "platform/updater/update_error.h"

namespace updater {

// Called on the downloading thread for each received piece (its length), then once at the end.
using ChunkCallback = std::function<void(std::size_t)>;
using FinishCallback = std::function<void()>;

// A whole package: the executable file "installer" (mode 0700) in its folder, and that very file
// open for reading. The signature check reads it and the installation starts it through the
// descriptor, never through its name again. Dropping it closes the file and removes the folder.
struct DownloadedPackage {
  InstallFolder folder;
  std::filesystem::path installer;
  base::UniqueFd file;
};

// The package from the update's download address, within the settings' size and time limits.
// Errors: no updates folder ("Could not find a folder for the update: …"), a folder or file that
// cannot be made or written ("Could not make a folder for the update: …", "Could not write the
// update: …"), a package over the size limit ("The update package is larger than N bytes"), the
// HTTP client's texts (a time limit is "error sending request for url (…)"), and for a status
// outside 200 to 299 "Download request failed with status: 404 Not Found" (number and reason).
// After an error nothing of the package is left on disk.
[[nodiscard]] base::Result<DownloadedPackage, UpdateError> download_update(
    const AvailableUpdate& update, const ChunkCallback& on_chunk, const FinishCallback& on_finish);

}  // namespace updater
