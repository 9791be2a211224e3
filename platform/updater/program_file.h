#pragma once

// The running program's file, as an installer is told it, and whether an installer started by
// this user could replace it there. A program that the system's package manager installed, or
// that this user may not replace, is updated through the package manager instead.
//
// Reads the file system at every call; any thread.

#include <filesystem>
#include <optional>

#include "platform/base/result.h"
#include "platform/updater/update_error.h"

namespace updater {

// Where the system tells what the updater needs to know about the running program. Tests point
// both elsewhere.
struct SystemPlaces {
  // The kernel's link to the running program's file.
  std::filesystem::path program_link = "/proc/self/exe";
  // The package manager's lists of the files each package installed (dpkg's "*.list", one
  // absolute path a line).
  std::filesystem::path package_lists = "/var/lib/dpkg/info";
};

// The running program's file, as the link names it. Errors: the system's text when the link
// cannot be read; "The program file PATH was replaced or removed while the program ran; start the
// program again" when the path no longer names the running file (the kernel's link then reads
// "PATH (deleted)"), so that no installer is ever told a path that is not the program.
[[nodiscard]] base::Result<std::filesystem::path, UpdateError> running_program_file(
    const std::filesystem::path& program_link);

// Why an installer of this user cannot replace `program` where it is, in this order: a package
// of the package manager lists it ("The program file PATH belongs to the system's package
// manager"); this user may not write it or its folder ("The program file PATH cannot be replaced
// by this user"). Nothing when it can.
[[nodiscard]] std::optional<UpdateError> in_place_install_refusal(
    const std::filesystem::path& program, const std::filesystem::path& package_lists);

}  // namespace updater
