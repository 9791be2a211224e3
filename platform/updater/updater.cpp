/*
 * Builds the values the updater works with: a checker taken from the application's plugin state, a
 * guarded replacement for its endpoint list, and the final Updater, which adds the running
 * program's path, folder and arguments.
 */
#include "platform/updater/updater.h"

#include "platform/base/panic.h"
#include "platform/base/process_arguments.h"
#include "platform/framework/context.h"
#include "platform/framework/paths.h"
#include "platform/updater/plugin.h"

namespace updater {

UpdateChecker new_update_checker(const fw::ApplicationHandle& app) {
  const UpdaterState& state = updater_state(app);
  UpdateChecker checker;
  checker.settings = state.settings;
  checker.services = state.services;
  checker.current_version = fw::app_context(app).package_info.version;
  // Settings hold the endpoints as text. Each one is parsed here, and an unparsable one causes a
  // panic rather than being skipped.
  for (const std::string& endpoint : state.settings.endpoints) {
    auto parsed = url::url_parse(endpoint);
    // The settings reader admitted only absolute URLs.
    if (!parsed) base::panic("a configured updater endpoint is not a URL: " + endpoint);
    checker.endpoints.push_back(std::move(*parsed));
  }
  checker.target = this_build_target();
  // Without an updates folder, the checker's field keeps its default value.
  if (auto folder = updates_folder(app)) checker.updates_folder = *folder;
  return checker;
}

base::Result<void, UpdateError> set_update_endpoints(UpdateChecker& checker,
                                                     std::vector<url::Url> endpoints) {
  for (const url::Url& endpoint : endpoints) {
    // The whole list is checked before anything is assigned, so one non-https URL leaves the old
    // list in place.
    if (endpoint.scheme() != "https") return base::unexpected(update_error(kInsecureEndpointText));
  }
  checker.endpoints = std::move(endpoints);
  return {};
}

base::Result<Updater, UpdateError> build_updater(UpdateChecker checker) {
  if (checker.endpoints.empty()) return base::unexpected(update_error(kNoEndpointsText));
  auto program = running_program_file(checker.services.places.program_link);
  if (!program) return base::unexpected(std::move(program).error());
  std::filesystem::path folder = program->parent_path();
  if (folder.empty()) return base::unexpected(update_error(kNoExtractPathText));
  std::vector<std::string> arguments = base::process_arguments();
  // Drops only the first argument, the program's name; an empty list stays empty.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return Updater{std::move(checker), std::move(folder), std::move(*program), std::move(arguments)};
}

}  // namespace updater
