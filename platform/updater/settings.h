#pragma once

// The updater's settings as the configuration gives them (the plugin settings under "updater"):
//
//   {"endpoints": ["https://…/latest.json"],
//    "pubkey": "<base64 of a minisign public-key file>",
//    "windows": {"installMode": "passive" | "basicUi" | "quiet"}}
//
// All three keys are required; other keys are not read. Pure functions; any thread.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/updater/minisign_key.h"

namespace updater {

// How a downloaded installer is started.
enum class InstallMode { Passive, BasicUi, Quiet };

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // manifest addresses as configured (absolute URLs), in order
  std::string pubkey;                  // the configured text, unchanged
  MinisignPublicKey public_key;        // pubkey, decoded
  InstallMode install_mode = InstallMode::Passive;
};

// Reads the settings; a missing key or a value of the wrong form is an error that names the key.
[[nodiscard]] base::Result<UpdaterSettings, std::string> parse_updater_settings(
    const nlohmann::json& settings);

}  // namespace updater
