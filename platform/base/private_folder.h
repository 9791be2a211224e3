#pragma once

// Folders that a program makes for its own user: mode 0700, as the XDG base-directory convention
// asks of the folders it names, so that no other user looks into them.
//
// Threading: any thread.

#include <filesystem>
#include <system_error>

#include "platform/base/result.h"

namespace base {

// Makes `folder` and every missing folder above it, each with mode 0700; folders that exist keep
// their mode. Error: the system's error of the first step that failed (a file in the way is
// "Not a directory").
[[nodiscard]] Result<void, std::error_code> make_private_folders(
    const std::filesystem::path& folder);

}  // namespace base
