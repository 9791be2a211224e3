// The access decision over the application's access data.

#include "platform/framework/core/access.h"

#include <variant>

#include "platform/framework/acl/access_decision.h"

namespace fw::detail {

AccessDecision decide_access(const Context& context, const std::string& command,
                             const Sender& sender) {
  static const acl::Authority kNoGrants;
  const acl::Authority& authority = context.access ? *context.access : kNoGrants;
  acl::AccessRequest request;
  request.command = command;
  request.webview_label = sender.webview_label;
  request.window_label = sender.window_label;
  // NOTE: a remote sender is known by its origin only (the request's Origin header); the full
  // address of a frame never reaches the host, so remote URL patterns see the origin.
  request.origin = sender.local ? acl::PageOrigin::local()
                                : acl::PageOrigin::remote(sender.origin.value_or("null"));
  acl::AccessDecision decision = acl::decide_command_access(authority, request);
  if (std::holds_alternative<acl::ToAppHandler>(decision)) {
    return {AccessDecision::Outcome::ToApplication, {}};
  }
  if (std::holds_alternative<acl::Allowed>(decision)) {
    return {AccessDecision::Outcome::Allowed, {}};
  }
  return {AccessDecision::Outcome::Refused, std::get<acl::Refused>(decision).message};
}

}  // namespace fw::detail
