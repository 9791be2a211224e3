#pragma once

// The program's page-access data: the framework's permission manifests and the one grant the
// program makes, the framework's default command set ("core:default") to the local page in the
// web view "rail". Nothing else is granted: instance pages and viewer windows get no framework
// command, and no page gets a dialog, opener or updater command.
//
// Built once on the start-up thread; the results are plain values handed to the framework.

#include "platform/framework/acl/authority.h"
#include "platform/framework/acl/manifest.h"

namespace brindlemoor {

// The web view whose local page receives the grant.
inline constexpr const char* kRailWebviewLabel = "rail";

// The grant that "core:default" expands to under `manifests`: one entry per command key (local
// context, web-view pattern "rail", no window pattern, no scope); nothing denied, no scopes, and
// no declared permissions for the program's own commands. Panics when the set does not expand
// or the label does not compile, which the framework's standard manifests rule out.
[[nodiscard]] fw::acl::ResolvedAccess build_resolved_access(const fw::acl::Manifests& manifests);

// The framework's standard manifests joined with the grant above, as the context builder hands
// them to the framework. Panics as build_resolved_access does.
[[nodiscard]] fw::acl::Authority build_access_authority();

}  // namespace brindlemoor
