// The application's folders by the XDG base-directory and user-directory conventions.

#include "platform/framework/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/framework/core/facilities.h"

namespace fw {
namespace {

std::optional<std::filesystem::path> env_folder(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and an empty one both count as absent.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

Error no_folder(std::string_view variable) {
  return Error{ErrorKind::Path,
               "no folder: neither $" + std::string(variable) + " nor $HOME names one"};
}

// $<variable> when it is absolute (relative values are ignored by the convention), else
// $HOME/<fallback>.
std::optional<std::filesystem::path> base_folder(const char* variable, const char* fallback) {
  // With XDG_CONFIG_HOME=rel and HOME=/home/u, the relative value is ignored and the result is
  // /home/u/.config.
  if (auto folder = env_folder(variable); folder && folder->is_absolute()) return folder;
  if (auto home = env_folder("HOME")) return *home / fallback;
  return std::nullopt;
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: a line XDG_DOWNLOAD_DIR="$HOME/Downloads" or
// XDG_DOWNLOAD_DIR="/absolute/path".
std::optional<std::filesystem::path> configured_downloads(const std::filesystem::path& config) {
  // A missing or unreadable file yields no lines, and so no folder.
  std::ifstream file(config / "user-dirs.dirs");
  std::string line;
  std::optional<std::filesystem::path> found;
  constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
  while (std::getline(file, line)) {
    std::string_view text = line;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Lines that do not start with the key after leading blanks, such as comments, are skipped.
    if (text.substr(0, kKey.size()) != kKey) continue;
    text.remove_prefix(kKey.size());
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.remove_suffix(1);
    }
    // Quotes are stripped only when both ends have one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
      text = text.substr(1, text.size() - 2);
    }
    constexpr std::string_view kHome = "$HOME";
    // $HOME counts only when followed by "/" or the end; "$HOMEX/..." is not absolute and the line
    // is skipped.
    if (text.substr(0, kHome.size()) == kHome &&
        (text.size() == kHome.size() || text[kHome.size()] == '/')) {
      auto home = env_folder("HOME");
      // Without $HOME the line is skipped, and an earlier assignment keeps its value.
      if (!home) continue;
      std::string rest(text.substr(kHome.size()));
      // With HOME=/home/u, "$HOME/Downloads" gives /home/u/Downloads, while "$HOME" and "$HOME/"
      // give /home/u.
      found = rest.empty() || rest == "/" ? *home : std::filesystem::path(home->string() + rest);
    } else if (!text.empty() && text.front() == '/') {
      found = std::filesystem::path(text);
    }
    // The last assignment in the file counts, as when the shell reads it.
  }
  return found;
}

// The application's own folder below the base folder that `variable` names (else `fallback`).
Result<std::filesystem::path> app_folder(const PathService& paths, const char* variable,
                                         const char* fallback) {
  auto base = base_folder(variable, fallback);
  if (!base) return base::unexpected(no_folder(variable));
  // For example a base of /home/u/.config gives /home/u/.config/<identifier>.
  return *base / paths.identifier();
}

}  // namespace

Result<std::filesystem::path> app_settings_dir(const PathService& paths) {
  return app_folder(paths, "XDG_CONFIG_HOME", ".config");
}

Result<std::filesystem::path> app_data_dir(const PathService& paths) {
  return app_folder(paths, "XDG_DATA_HOME", ".local/share");
}

Result<std::filesystem::path> app_cache_dir(const PathService& paths) {
  return app_folder(paths, "XDG_CACHE_HOME", ".cache");
}

Result<std::filesystem::path> app_state_dir(const PathService& paths) {
  return app_folder(paths, "XDG_STATE_HOME", ".local/state");
}

Result<std::filesystem::path> downloads_folder(const PathService&) {
  // The user-dirs file is read from the same configuration base folder as the settings folder.
  if (auto config = base_folder("XDG_CONFIG_HOME", ".config")) {
    if (auto configured = configured_downloads(*config)) return *configured;
  }
  // Used when the file, its line or a usable value is missing.
  if (auto home = env_folder("HOME")) return *home / "Downloads";
  return base::unexpected(
      Error{ErrorKind::Path, "no downloads folder: neither XDG_DOWNLOAD_DIR nor $HOME is set"});
}

}  // namespace fw
