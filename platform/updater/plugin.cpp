/*
 * Builds the updater plugin: its init clears leftover install folders in the updates folder and in
 * the cache folder, parses the settings, and keeps them with the services as the plugin's state.
 * The plugin handles no commands.
 */
#include "platform/updater/plugin.h"

#include <memory>

#include "platform/framework/paths.h"
#include "platform/updater/install_folder.h"

namespace updater {

std::optional<std::filesystem::path> updates_folder(const fw::ApplicationHandle& app) {
  auto state = fw::app_state_dir(fw::path_service(app));
  if (!state) return std::nullopt;
  return *state / "updates";
}

fw::Plugin updater_plugin(UpdaterServices services) {
  fw::Plugin plugin;
  plugin.name = std::string(kPluginName);
  plugin.init = [services = std::move(services)](
                    const fw::ApplicationHandle& app,
                    const nlohmann::json& settings) -> fw::Result<std::shared_ptr<void>> {
    // Installers that have run, and downloads that broke off, left their folders behind; those of
    // earlier versions lie in the cache folder.
    if (auto folder = updates_folder(app)) remove_stale_install_folders(*folder);
    if (auto cache = fw::app_cache_dir(fw::path_service(app))) remove_stale_install_folders(*cache);
    auto parsed = parse_updater_settings(settings);
    if (!parsed) {
      return base::unexpected(
          fw::Error{fw::ErrorKind::PluginInit, "invalid updater settings: " + parsed.error()});
    }
    // Stored type-erased; updater_state casts it back to UpdaterState, so the stored type must
    // stay UpdaterState.
    return std::shared_ptr<void>(std::make_shared<UpdaterState>(
        UpdaterState{std::move(*parsed), with_default_services(services)}));
  };
  // Returns false for every request: the plugin answers no page command.
  plugin.command_handler = [](fw::CommandRequest&) { return false; };
  return plugin;
}

}  // namespace updater
