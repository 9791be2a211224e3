#include "platform/updater/release_choice.h"

namespace updater {

bool is_newer_version(const semver::Version& offered, const semver::Version& current) {
  return semver::compare_with_build(offered, current) > 0;
}

std::vector<std::string> platform_candidates(const UpdateTarget& target) {
  const std::string base = target.target + "-" + target.arch;
  std::vector<std::string> candidates;
  if (target.installer_kind) {
    candidates.push_back(base + "-" + std::string(installer_kind_text(target.installer_kind)));
  }
  candidates.push_back(base);
  return candidates;
}

base::Result<ReleasePackage, UpdateError> choose_release_package(
    const UpdateManifest& manifest, const std::vector<std::string>& candidates) {
  // 1. Without platform entries the top-level pair serves (the reader made sure it is there).
  if (!manifest.platforms) {
    if (!manifest.url || !manifest.signature) {
      base::panic("a manifest without platforms was read without its url and signature");
    }
    return ReleasePackage{*manifest.url, *manifest.signature};
  }
  // 2. The first candidate key that has an entry.
  for (const std::string& key : candidates) {
    const auto entry = manifest.platforms->find(key);
    if (entry != manifest.platforms->end()) {
      return ReleasePackage{entry->second.url, entry->second.signature};
    }
  }
  // 3. None: name every candidate, as a bracketed list of quoted keys.
  std::string list = "[";
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i > 0) list += ", ";
    list += "\"" + candidates[i] + "\"";
  }
  list += "]";
  return base::unexpected(UpdateError{"None of the fallback platforms `" + list +
                                      "` were found in the response `platforms` object"});
}

}  // namespace updater
