#pragma once

// The updater plugin: reads its settings when the application is built and keeps them as its
// state. The update check, download and installation build on these settings.

#include <string_view>

#include "platform/base/panic.h"
#include "platform/framework/app.h"
#include "platform/updater/settings.h"

namespace updater {

inline constexpr std::string_view kPluginName = "updater";

// The plugin "updater": no page script of its own (its page API member comes with the context's
// page API scripts) and no page commands. Its init reads the context's config.plugins["updater"];
// missing or malformed settings fail build_app with ErrorKind::PluginInit, the message naming
// the key.
fw::Plugin updater_plugin();

// The settings the plugin read; they live as long as the application. Any thread. Panics when
// the plugin was not registered.
inline const UpdaterSettings& updater_settings(const fw::ApplicationHandle& app) {
  const void* state = fw::detail::plugin_state_erased(app, kPluginName);
  if (state == nullptr) base::panic("the updater plugin is not registered");
  return *static_cast<const UpdaterSettings*>(state);
}

}  // namespace updater
