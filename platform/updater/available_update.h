#pragma once

// The result of a manifest check that found a newer version: what the program shows the user,
// and everything the download and installation need afterwards. A plain value; copy it freely,
// hand it to any thread.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/updater/http_client.h"
#include "platform/updater/minisign_key.h"
#include "platform/updater/rfc3339.h"
#include "platform/updater/settings.h"
#include "platform/updater/updater_services.h"
#include "platform/url/url.h"

namespace updater {

// The largest package downloaded; a longer one is refused while it arrives.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{512} << 20;
// The slowest average rate that still completes a package of the largest size: its download
// ends after kMaxPackageBytes / this many seconds (about 2 hours 16 minutes).
inline constexpr std::size_t kSlowestPackageBytesPerSecond = 64 * 1024;

struct PackageLimits {
  std::size_t max_bytes = kMaxPackageBytes;
  std::chrono::milliseconds time_limit =
      std::chrono::seconds(kMaxPackageBytes / kSlowestPackageBytesPerSecond);
};

// What the checker passes on to the download and installation.
struct DownloadSettings {
  MinisignPublicKey public_key;  // every package is verified with it
  InstallMode install_mode = InstallMode::Passive;
  std::filesystem::path extract_path;          // the running program's folder
  std::filesystem::path program;               // the running program file, absolute
  std::vector<std::string> program_arguments;  // its arguments, without its own name
  // Where the package is written (UpdateChecker::updates_folder); empty when neither
  // $XDG_STATE_HOME nor $HOME names one.
  std::filesystem::path updates_folder;
  PackageLimits limits;       // tests make them small
  HttpHeaders extra_headers;  // the facility's extra request headers (none here)
  UpdaterServices services;
};

struct AvailableUpdate {
  std::string version;          // the offered version, canonical, without leading "v"
  std::string current_version;  // the program's version as compared
  std::optional<DateTime> pub_date;
  std::optional<std::string> notes;
  url::Url download_url;
  std::string signature;        // base64 text of the minisign signature file, unchanged
  nlohmann::json raw_manifest;  // the manifest as received
  std::string target;           // "linux"
  DownloadSettings download;
};

}  // namespace updater
