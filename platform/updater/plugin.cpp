#include "platform/updater/plugin.h"

#include <memory>

namespace updater {

fw::Plugin updater_plugin(UpdaterServices services) {
  fw::Plugin plugin;
  plugin.name = std::string(kPluginName);
  plugin.init = [services = std::move(services)](
                    const fw::ApplicationHandle&,
                    const nlohmann::json& settings) -> fw::Result<std::shared_ptr<void>> {
    auto parsed = parse_updater_settings(settings);
    if (!parsed) {
      return base::unexpected(
          fw::Error{fw::ErrorKind::PluginInit, "invalid updater settings: " + parsed.error()});
    }
    return std::shared_ptr<void>(std::make_shared<UpdaterState>(
        UpdaterState{std::move(*parsed), with_default_services(services)}));
  };
  plugin.command_handler = [](fw::CommandRequest&) { return false; };
  return plugin;
}

}  // namespace updater
