#pragma once

// The program's compiled-in configuration: identity, the framework's application, build and
// packaging settings, the updater's settings, and the package information.
//
// There is no configuration file; every value is a constant here. Built once on the start-up
// thread (see app_context.h); pure functions otherwise, any thread.

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/framework/context.h"

namespace brindlemoor {

inline constexpr std::string_view kProductName = "Brindlemoor";
inline constexpr std::string_view kVersion = "0.4.4";
inline constexpr std::string_view kIdentifier = "de.brindlemoor.desktop";
// The built-in update manifest address; the update check uses it unless the environment names
// another.
inline constexpr std::string_view kUpdateEndpoint = "https://brindlemoor.de/download/latest.json";
// Base64 text of the minisign public-key file whose secret half signs our update packages.
inline constexpr std::string_view kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNUQxRjdFOTUxODNDQkYzRQpSV1Erdnp3WWxYNGZY"
    "ZG03UHhHZk9JVGJzenNMbDE3dVpNVG0yT2VWVldlQVc3eUNNak1MSmhkaAo=";
inline constexpr std::string_view kPackageDescription = "Brindlemoor Desktop-Rahmen";
inline constexpr std::string_view kPackageName = "brindlemoor-desktop";

// The framework configuration: no windows of its own, no content-security policy, the global page
// API on; the front-end folder "../src"; the five packaging icons; settings for the updater only.
fw::Config make_config();

// The updater's settings as they appear under config.plugins["updater"].
nlohmann::json make_updater_settings();

// Name, version (kVersion parsed; a failure panics, which the constant rules out), no authors,
// description and package name.
fw::PackageInfo make_package_info();

}  // namespace brindlemoor
