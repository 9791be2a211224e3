/*
 * Turns the framework's "core:default" permission set into a grant for the local page in the web
 * view "rail". It then pairs that grant with the standard manifests it was expanded from, forming
 * the authority handed to the framework.
 */
#include "shell/config/access_grant.h"

#include <string>
#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/acl/glob_pattern.h"
#include "platform/framework/acl/permission_set.h"
#include "platform/framework/acl/standard_manifests.h"

namespace brindlemoor {

fw::acl::ResolvedAccess build_resolved_access(const fw::acl::Manifests& manifests) {
  auto keys = fw::acl::expand_permission_set(manifests, "core:default");
  if (!keys) base::panic("the default command set does not expand: " + keys.error().name);

  fw::acl::ResolvedAccess access;
  for (const std::string& key : *keys) {
    // Each entry owns its pattern, so the framework may keep or drop entries independently.
    auto rail = fw::acl::compile_glob_pattern(kRailWebviewLabel);
    if (!rail) base::panic("web-view label pattern: " + fw::acl::describe(rail.error()));
    fw::acl::GrantEntry entry{fw::acl::PageContext::local()};
    entry.webview_patterns.push_back(std::move(rail).value());
    // emplace leaves the map unchanged and reports false in .second when the key is already
    // present, so a key produced twice by the expansion panics instead of silently keeping its
    // first entry.
    if (!access.allowed.emplace(key, std::vector{std::move(entry)}).second) {
      base::panic("command key granted twice: " + key);
    }
  }
  access.has_app_manifest = false;
  return access;
}

fw::acl::Authority build_access_authority() {
  fw::acl::Manifests manifests = fw::acl::standard_manifests();
  fw::acl::ResolvedAccess access = build_resolved_access(manifests);
  return {std::move(manifests), std::move(access)};
}

}  // namespace brindlemoor
