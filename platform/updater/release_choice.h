#pragma once

// Whether a manifest offers an update for this build, and which of its packages: the version
// rule (only a strictly newer version, never a downgrade) and the choice of the platform entry.
// Pure functions; any thread.

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/semver/semver.h"
#include "platform/updater/update_error.h"
#include "platform/updater/update_manifest.h"
#include "platform/updater/update_target.h"
#include "platform/url/url.h"

namespace updater {

// True only when `offered` is greater than `current` by precedence and then by build metadata
// (semver::compare_with_build); an equal or lower version is no update.
bool is_newer_version(const semver::Version& offered, const semver::Version& current);

// The platform keys to look for, in order: "target-arch-kind" (only with a known installer kind),
// then "target-arch".
std::vector<std::string> platform_candidates(const UpdateTarget& target);

struct ReleasePackage {
  url::Url download_url;
  std::string signature;
};

// The package for this build: the top-level address and signature when the manifest has no
// platform entries, else the entry under the first candidate key present. None present is the
// error "None of the fallback platforms `[\"a\", \"b\"]` were found in the response `platforms`
// object".
[[nodiscard]] base::Result<ReleasePackage, UpdateError> choose_release_package(
    const UpdateManifest& manifest, const std::vector<std::string>& candidates);

}  // namespace updater
