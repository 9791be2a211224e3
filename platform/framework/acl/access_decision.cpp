#include "platform/framework/acl/access_decision.h"

#include <algorithm>

namespace fw::acl {
namespace {

Refused refusal(const std::string& command) {
  return Refused{"Command " + command + " not allowed by ACL"};
}

bool context_fits(const PageContext& context, const PageOrigin& origin) {
  if (context.is_local() || origin.is_local()) return context.is_local() == origin.is_local();
  return context.url_pattern()->matches(*origin.address());
}

bool any_matches(const std::vector<GlobPattern>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const GlobPattern& pattern) { return pattern.matches(label); });
}

bool entry_applies(const GrantEntry& entry, const AccessRequest& request) {
  return context_fits(entry.context, request.origin) &&
         (any_matches(entry.webview_patterns, request.webview_label) ||
          any_matches(entry.window_patterns, request.window_label));
}

}  // namespace

AccessDecision decide_command_access(const Authority& authority, const AccessRequest& request) {
  const ResolvedAccess& access = authority.access;

  // The application's own commands from its own pages need no grant while it declares none.
  if (!request.command.starts_with("plugin:") && request.origin.is_local() &&
      !access.has_app_manifest) {
    return ToAppHandler{};
  }

  // A denial for the page's kind of origin refuses whatever the labels and the grants say.
  if (const auto denied = access.denied.find(request.command); denied != access.denied.end()) {
    for (const GrantEntry& entry : denied->second) {
      if (context_fits(entry.context, request.origin)) return refusal(request.command);
    }
  }

  // A command nobody was granted is refused.
  const auto granted = access.allowed.find(request.command);
  if (granted == access.allowed.end()) return refusal(request.command);

  // Only grants for this page's origin and for its web view or window count.
  Allowed allowed;
  for (const GrantEntry& entry : granted->second) {
    if (entry_applies(entry, request)) allowed.entries.push_back(entry);
  }
  // NOTE: no command is exempt here; the framework has no internal command that pages may call
  // without a grant.
  if (allowed.entries.empty()) return refusal(request.command);

  return allowed;
}

}  // namespace fw::acl
