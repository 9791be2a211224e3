#pragma once

// The application context: everything the framework builds an application from besides the
// builder. The program makes it once (on a start-up thread) and moves it into `build_app`; the
// framework owns it from then on and never changes it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/framework/assets.h"
#include "platform/semver/semver.h"

namespace fw {

namespace acl {
struct Authority;  // platform/framework/acl: manifests joined with the resolved grant
}

struct WindowConfig {
  std::string label;
  std::string title;
  double width = 800;
  double height = 600;
};

struct AppSection {
  std::vector<WindowConfig> windows;        // windows the framework opens by itself at start
  std::optional<std::string> security_csp;  // content-security policy added to served pages
  bool with_global_page_api = true;         // publish window.__SHELL__ in every page
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain application identifier
  AppSection app;
  std::string frontend_dist;              // build section: folder of the embedded pages
  std::vector<std::string> bundle_icons;  // packaging section: icon files
  // Plugin settings by plugin name; a plugin without an entry gets JSON null.
  std::map<std::string, nlohmann::json> plugins;
};

struct PackageInfo {
  std::string name;
  semver::Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Pixels in the order red, green, blue, alpha; rows top to bottom.
struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Context {
  Config config;
  std::unique_ptr<const Assets> assets;
  std::optional<RgbaImage> default_window_icon;
  PackageInfo package_info;
  std::shared_ptr<const acl::Authority> access;  // null: no grant at all
  // The page API scripts the framework adds, in order, to every web view it prepares.
  std::span<const std::string_view> page_api_scripts;
};

// The framework's four page API scripts: its own (defines window.__SHELL__), then the dialog,
// opener and updater members. The first holds the placeholder that the page-command key replaces.
std::span<const std::string_view> page_api_scripts();

}  // namespace fw
