#pragma once

// The framework's decision on a page's command request: whether it goes to the application's own
// command handler, to a built-in command's handler with the grants that apply, or is refused.
// A pure function of the authority and the request; any thread (the caller keeps the authority
// alive and unchanged for the call).

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/framework/acl/authority.h"

namespace fw::acl {

// Where the requesting document comes from, as the host established it (never as the page says).
class PageOrigin {
 public:
  // A document the framework serves from the application's own assets under its local origin.
  static PageOrigin local() { return PageOrigin(std::nullopt); }
  // Any other document, with its address as text.
  static PageOrigin remote(std::string address) { return PageOrigin(std::move(address)); }

  bool is_local() const { return !address_; }
  // The address of a remote document; nothing for a local one.
  const std::optional<std::string>& address() const { return address_; }

 private:
  explicit PageOrigin(std::optional<std::string> address) : address_(std::move(address)) {}

  std::optional<std::string> address_;
};

struct AccessRequest {
  std::string command;  // exactly as the page sent it
  std::string webview_label;
  std::string window_label;  // of the window that holds the web view
  PageOrigin origin = PageOrigin::local();
};

// The request goes to the application's own command handler without a lookup.
struct ToAppHandler {};
// The request goes to the built-in command's handler with these grants (never empty).
struct Allowed {
  std::vector<GrantEntry> entries;
};
// The page's call fails with `message`; no handler runs.
struct Refused {
  std::string message;  // "Command {} not allowed by ACL"
};

using AccessDecision = std::variant<ToAppHandler, Allowed, Refused>;

[[nodiscard]] AccessDecision decide_command_access(const Authority& authority,
                                                   const AccessRequest& request);

}  // namespace fw::acl
