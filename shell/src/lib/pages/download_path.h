#pragma once

// Where a saved download goes: the Downloads folder, made when it is missing, and the first name
// in it that no entry there has yet, of the given name or its numbered variants "stem (n).ext".
//
// The naming rule reads file metadata only: it creates, reserves and opens nothing. A name counts
// as free when nothing has it at the moment of its test and no running download holds it (the
// caller keeps those). Any thread.

#include <filesystem>
#include <set>
#include <string_view>

namespace brindlemoor {

// `name` inside `directory` when no entry has it; otherwise stem + " (" + n + ")" + extension for
// the smallest n ≥ 1 that is free, where the extension starts at the name's last "." unless that
// is its first character. A taken name is never returned: n keeps counting past 999 until a free
// name is found. Any directory entry takes its name, a symbolic link too (also one that points
// nowhere: the engine would not write through it), and so does every path in `held`; anything the
// file system will not tell about (a refused access) counts as free.
//
// Every candidate is shortened to the longest name that the file system of `directory` allows
// (in bytes; 255 when it cannot tell) less `spare_bytes`, by cutting the end of the stem, never
// the extension or the number, and never inside a UTF-8 sequence. An extension so long that no
// byte of the stem would be left counts as part of the stem. `name` must not be empty.
[[nodiscard]] std::filesystem::path unique_download_path(
    std::filesystem::path directory, std::string_view name, std::size_t spare_bytes = 0,
    const std::set<std::filesystem::path>& held = {});

// Makes the folder, with its missing parents, mode 0755 (less the umask) as the user-directory
// tools make it, when it does not exist yet. True when it is a folder (a link to one included)
// afterwards.
[[nodiscard]] bool make_download_folder(const std::filesystem::path& folder);

}  // namespace brindlemoor
