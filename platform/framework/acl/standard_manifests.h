#pragma once

// The framework's own permission data: one manifest for each of its nine built-in command groups
// ("core:app" … "core:window"), one for each of the plugins "dialog", "opener" and "updater", and
// "core", whose default set names the nine built-in default sets.
//
// Each group's rules follow from its command list: command C gets "allow-" + K and "deny-" + K,
// K being C with every "_" written "-". The few rules outside that scheme are added by name.

#include "platform/framework/acl/manifest.h"

namespace fw::acl {

// Builds the 13 manifests afresh (355 rules in all). Any thread. Cannot fail but for memory.
[[nodiscard]] Manifests standard_manifests();

}  // namespace fw::acl
