#pragma once

// The access authority: the permission manifests joined with the resolved grant, everything the
// framework decides page-command access by. Built once on the start-up thread, then owned by the
// application context and only read; reading from several threads is safe.

#include "platform/framework/acl/manifest.h"
#include "platform/framework/acl/resolved_access.h"

namespace fw::acl {

struct Authority {
  Manifests manifests;
  ResolvedAccess access;
};

}  // namespace fw::acl
