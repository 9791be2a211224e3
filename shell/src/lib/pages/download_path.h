#pragma once

// The naming rule of saved downloads: the first name in a folder that no file there has yet,
// of the given name or its numbered variants "stem (n).ext".
//
// Reads file metadata only: creates, reserves and opens nothing, so a name counts as free when no
// file of that name exists at the moment of its test. Any thread.

#include <filesystem>
#include <string_view>

namespace brindlemoor {

// `name` inside `directory` when no file has it; otherwise stem + " (" + n + ")" + extension for
// the smallest n ≥ 1 that is free, where the extension starts at the name's last "." unless that
// is its first character. A taken name is never returned: n keeps counting past 999 until a free
// name is found. Anything the file system will not tell about (a refused access) counts as free.
[[nodiscard]] std::filesystem::path unique_download_path(std::filesystem::path directory,
                                                         std::string_view name);

}  // namespace brindlemoor
