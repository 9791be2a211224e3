#pragma once

// Installing a verified package: the package is an installer program. It is written as an
// executable file into a private temporary folder (mode 0700, under $TMPDIR or /tmp), started
// detached in the install mode, and then this process ends with exit code 0.
//
// Threading: any thread; on success the whole process ends inside.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/updater/available_update.h"
#include "platform/updater/update_error.h"

namespace updater {

// The installer's arguments for a mode: "--passive" (progress only, no questions), "--quiet"
// (nothing shown), none for the basic user interface.
std::vector<std::string> installer_arguments(InstallMode mode);

// Writes and starts the installer, then ends the process through the settings' process control
// with code 0: returns only with an error (the folder or the file could not be made, or the
// installer could not be started). Nothing is started after any error.
[[nodiscard]] base::Result<void, UpdateError> install_update(std::span<const std::uint8_t> package,
                                                             const DownloadSettings& settings);

}  // namespace updater
