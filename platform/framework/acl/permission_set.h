#pragma once

// What a permission set grants: the command keys of the allow rules it reaches, directly or
// through the sets it names. Pure functions over manifests; any thread.

#include <set>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/framework/acl/manifest.h"

namespace fw::acl {

// The text by which a page names a command: "plugin:" + group key without a leading "core:" +
// "|" + command ("core:event", "listen" gives "plugin:event|listen").
[[nodiscard]] std::string command_key(std::string_view group_key, std::string_view command);

struct ExpandError {
  enum class Kind {
    UnknownName,  // a name that is no set or rule of its group, or a group that does not exist
    Cycle,        // a set that, through its members, names itself
  };
  Kind kind;
  std::string name;  // the qualified name at fault ("core:path:default")

  friend bool operator==(const ExpandError&, const ExpandError&) = default;
};

// Expands the set (or rule) named `name` = group key + ":" + identifier ("core:default"). A member
// without ":" names a rule (or set) of the same group; one with ":" names another group's set or
// rule the same way. Returns the command keys of every allow rule reached, ordered byte by byte.
// Deny lists and scopes of the rules reached grant nothing and are not part of the result.
// Fails on the first name that does not resolve, and on a set that contains itself.
[[nodiscard]] base::Result<std::set<std::string>, ExpandError> expand_permission_set(
    const Manifests& manifests, std::string_view name);

}  // namespace fw::acl
