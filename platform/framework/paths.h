#pragma once

// The path service: the application's folders on this desktop.
//
// Reads the environment at every call (nothing is cached); creates nothing. Any thread.

#include <filesystem>

#include "platform/framework/app.h"

namespace fw {

// $XDG_CONFIG_HOME (absolute) or $HOME/.config, joined with the application identifier.
// Error (ErrorKind::Path) when neither variable gives a folder.
[[nodiscard]] Result<std::filesystem::path> app_settings_dir(const PathService& paths);
// $XDG_DATA_HOME (absolute) or $HOME/.local/share, joined with the identifier: the engine's data.
[[nodiscard]] Result<std::filesystem::path> app_data_dir(const PathService& paths);
// $XDG_CACHE_HOME (absolute) or $HOME/.cache, joined with the identifier: files that may go at
// any time. The engine's sandbox gives every web process the whole cache home, so nothing that
// must stay out of a page's reach belongs there.
[[nodiscard]] Result<std::filesystem::path> app_cache_dir(const PathService& paths);
// $XDG_STATE_HOME (absolute) or $HOME/.local/state, joined with the identifier: what the program
// remembers between runs that is neither the user's data nor settings (the updater's installers
// and its notes). No web process sees it.
[[nodiscard]] Result<std::filesystem::path> app_state_dir(const PathService& paths);
// XDG_DOWNLOAD_DIR from $XDG_CONFIG_HOME/user-dirs.dirs ("$HOME" expanded), else $HOME/Downloads.
[[nodiscard]] Result<std::filesystem::path> downloads_folder(const PathService& paths);

}  // namespace fw
