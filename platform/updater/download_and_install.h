#pragma once

// The update's download, signature check and installation, in this order: nothing is installed
// unless the package's signature fits the public key.
//
// Threading: blocks the calling thread; on success the process ends inside.

#include "platform/base/result.h"
#include "platform/updater/available_update.h"
#include "platform/updater/download_update.h"
#include "platform/updater/update_error.h"

namespace updater {

// First, whether the program can be replaced where it runs (in_place_install_refusal): a program
// of the package manager, or one this user may not replace, gets that refusal before anything is
// downloaded. Then download_update, verify_minisign_signature_of_descriptor with the settings'
// public key over the downloaded file, and install_update, which starts that same open file.
// Returns the first step's error; returns success only where an installation returns (the system's
// process control never does).
[[nodiscard]] base::Result<void, UpdateError> download_and_install(const AvailableUpdate& update,
                                                                   const ChunkCallback& on_chunk,
                                                                   const FinishCallback& on_finish);

}  // namespace updater
