#pragma once

// The updater plugin: reads its settings when the application is built and keeps them, with the
// services it works through, as its state. The update check, download and installation build on
// this state.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/base/panic.h"
#include "platform/framework/app.h"
#include "platform/updater/settings.h"
#include "platform/updater/updater_services.h"

namespace updater {

inline constexpr std::string_view kPluginName = "updater";

struct UpdaterState {
  UpdaterSettings settings;
  UpdaterServices services;  // every member set
};

// The plugin "updater": no page script of its own (its page API member comes with the context's
// page API scripts) and no page commands. Its init reads the context's config.plugins["updater"];
// missing or malformed settings fail build_app with ErrorKind::PluginInit, the message naming
// the key. It first removes the install folders that no running process holds (install_folder.h),
// in the updates folder and where earlier versions kept them, in the application's cache folder.
// `services` replaces the real HTTP client and process control (tests); unset members keep the real
// ones.
fw::Plugin updater_plugin(UpdaterServices services = {});

// The plugin's state; it lives as long as the application. Any thread. Panics when the plugin was
// not registered.
inline const UpdaterState& updater_state(const fw::ApplicationHandle& app) {
  const void* state = fw::detail::plugin_state_erased(app, kPluginName);
  if (state == nullptr) base::panic("the updater plugin is not registered");
  return *static_cast<const UpdaterState*>(state);
}

// The folder of the downloaded installers (install_folder.h): "updates" in the application's
// state folder ($XDG_STATE_HOME/<identifier>); nothing when neither $XDG_STATE_HOME nor $HOME
// names one. Any thread.
std::optional<std::filesystem::path> updates_folder(const fw::ApplicationHandle& app);

// The settings the plugin read.
inline const UpdaterSettings& updater_settings(const fw::ApplicationHandle& app) {
  return updater_state(app).settings;
}

}  // namespace updater
