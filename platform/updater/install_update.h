#pragma once

// Installing a verified package: the package is an installer program. It is started detached,
// from the descriptor its signature was checked through, with the install mode's arguments, the
// running program's absolute path and the program's own arguments, and then this process ends
// with exit code 0. The installer replaces the program at that path and starts it again with
// those arguments once this process has ended (its descriptor 3 reaches end of file then;
// process_control.h). The README's "Update packages" states this contract.
//
// Threading: any thread; on success the whole process ends inside.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/updater/available_update.h"
#include "platform/updater/download_update.h"
#include "platform/updater/update_error.h"

namespace updater {

// The installer's arguments: the mode's ("--passive": progress only, no questions; "--quiet":
// nothing shown; none for the basic user interface), then the program's path, then its arguments.
std::vector<std::string> installer_arguments(InstallMode mode, const std::filesystem::path& program,
                                             const std::vector<std::string>& program_arguments);

// Starts the package's open installer file, then ends the process through the settings' process
// control with code 0: returns only with an error ("Could not start the installer: " and the
// process control's text), and then nothing was started.
[[nodiscard]] base::Result<void, UpdateError> install_update(const DownloadedPackage& package,
                                                             const DownloadSettings& settings);

}  // namespace updater
