#include "shell/config/app_config.h"

#include "platform/base/panic.h"
#include "platform/semver/semver.h"

namespace brindlemoor {

nlohmann::json make_updater_settings() {
  nlohmann::json settings = nlohmann::json::object();
  settings["endpoints"] = nlohmann::json::array({kUpdateEndpoint});
  settings["pubkey"] = kUpdatePublicKey;
  settings["windows"] = nlohmann::json::object();
  settings["windows"]["installMode"] = "passive";
  return settings;
}

fw::Config make_config() {
  fw::Config config;
  // Identity.
  config.product_name = std::string(kProductName);
  config.version = std::string(kVersion);
  config.identifier = std::string(kIdentifier);
  // Application section: the setup hook opens the main window itself.
  config.app.windows = {};
  config.app.security_csp = std::nullopt;
  config.app.with_global_page_api = true;
  // Build section: relative to the program's folder shell/, i.e. the rail page's folder src/.
  config.frontend_dist = "../src";
  // Packaging section.
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  // Plugin settings: the dialog and opener plugins run with their defaults.
  config.plugins.emplace("updater", make_updater_settings());
  return config;
}

fw::PackageInfo make_package_info() {
  auto version = semver::parse_version(kVersion);
  if (!version) {
    base::panic("the version text is not a semantic version: " + version.error().message);
  }
  return fw::PackageInfo{std::string(kProductName), std::move(*version), "",
                         std::string(kPackageDescription), std::string(kPackageName)};
}

}  // namespace brindlemoor
