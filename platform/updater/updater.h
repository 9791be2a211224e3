#pragma once

// Making an updater for one check: a checker that holds the facility's registered settings and
// services and the application's version, its endpoint list replaced, then built. Every check
// makes its own and drops it afterwards.
//
//   auto checker = updater::new_update_checker(app);
//   if (auto set = updater::set_update_endpoints(checker, {endpoint}); !set) …
//   auto built = updater::build_updater(std::move(checker));
//   auto outcome = updater::check_update(*built);   // check_update.h
//
// Threading: any thread; a checker and an updater belong to the thread that made them.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/framework/app.h"
#include "platform/semver/semver.h"
#include "platform/updater/http_client.h"
#include "platform/updater/settings.h"
#include "platform/updater/update_error.h"
#include "platform/updater/update_target.h"
#include "platform/updater/updater_services.h"
#include "platform/url/url.h"

namespace updater {

struct UpdateChecker {
  UpdaterSettings settings;
  UpdaterServices services;
  semver::Version current_version;
  std::vector<url::Url> endpoints;  // tried in order
  HttpHeaders extra_headers;        // none registered by this program
  UpdateTarget target;
  // The folder of the downloaded installers: "updates" in the application's state folder, where
  // no web process can see it; empty when none can be named.
  std::filesystem::path updates_folder;
};

struct Updater {
  UpdateChecker checker;
  std::filesystem::path extract_path;          // the running program file's folder
  std::filesystem::path program;               // the running program file
  std::vector<std::string> program_arguments;  // its arguments, without its own name
};

// A checker with the registered settings (the configured endpoints among them), the services,
// the package version of the application, this build's target and the updates folder. Panics
// when the updater plugin was not registered.
UpdateChecker new_update_checker(const fw::ApplicationHandle& app);

// Replaces the endpoint list. An endpoint whose scheme is not "https" is refused with "The
// configured updater endpoint must use a secure protocol like `https`." and the checker keeps its
// list.
[[nodiscard]] base::Result<void, UpdateError> set_update_endpoints(UpdateChecker& checker,
                                                                   std::vector<url::Url> endpoints);

// Builds the updater with the running program file (running_program_file with the services'
// program link) and the arguments the process was started with. Errors: "Updater does not have
// any endpoints set." for an empty list; those of running_program_file when the running program
// file cannot be named (also when it was replaced or removed while it ran); "Failed to determine
// updater package extract path." when its path has no folder.
[[nodiscard]] base::Result<Updater, UpdateError> build_updater(UpdateChecker checker);

}  // namespace updater
