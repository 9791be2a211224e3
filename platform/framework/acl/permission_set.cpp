/*
 * Expands a named permission set or rule into the command keys it allows. expand_permission_set
 * splits the name at its last colon into group key and identifier for a SetExpander. The expander
 * looks the identifier up first as a set, then as a rule. A set expands its members recursively in
 * stored order, and a rule adds one key per allow command. A stack of open sets detects cycles,
 * and the first unknown name or cycle ends the whole expansion.
 */
#include "platform/framework/acl/permission_set.h"

#include <algorithm>
#include <vector>

namespace fw::acl {
namespace {

constexpr std::string_view kCorePrefix = "core:";

class SetExpander {
 public:
  explicit SetExpander(const Manifests& manifests) : manifests_(manifests) {}

  // Adds what `group_key`:`identifier` allows to keys_.
  base::Result<void, ExpandError> expand(const std::string& group_key,
                                         const std::string& identifier) {
    const std::string name = group_key + ":" + identifier;
    const auto manifest = manifests_.find(group_key);
    if (manifest == manifests_.end()) return unknown(name);

    // A set takes precedence over a rule with the same identifier.
    if (const RuleSet* set = find_set(manifest->second, identifier)) {
      // Only a set still open on the stack counts as a cycle; reaching a finished set again
      // through another member is allowed.
      if (std::find(open_sets_.begin(), open_sets_.end(), name) != open_sets_.end()) {
        return base::unexpected(ExpandError{ExpandError::Kind::Cycle, name});
      }
      open_sets_.push_back(name);
      for (const std::string& member : set->members) {
        // A member without a colon belongs to this group; otherwise "core:path:default" names
        // identifier "default" of group "core:path".
        const std::size_t colon = member.rfind(':');
        auto result = colon == std::string::npos
                          ? expand(group_key, member)
                          : expand(member.substr(0, colon), member.substr(colon + 1));
        if (!result) return result;
      }
      open_sets_.pop_back();
      return {};
    }

    const auto rule = manifest->second.rules.find(identifier);
    if (rule == manifest->second.rules.end()) return unknown(name);
    // Only allow_commands contribute; deny_commands are not read here.
    for (const std::string& command : rule->second.allow_commands) {
      // keys_ is a set, so a command reached through several sets is kept once.
      keys_.insert(command_key(group_key, command));
    }
    return {};
  }

  std::set<std::string> take_keys() && { return std::move(keys_); }

 private:
  static const RuleSet* find_set(const GroupManifest& manifest, const std::string& identifier) {
    if (manifest.default_set && manifest.default_set->identifier == identifier) {
      return &*manifest.default_set;
    }
    const auto set = manifest.rule_sets.find(identifier);
    return set == manifest.rule_sets.end() ? nullptr : &set->second;
  }

  static base::Result<void, ExpandError> unknown(const std::string& name) {
    return base::unexpected(ExpandError{ExpandError::Kind::UnknownName, name});
  }

  const Manifests& manifests_;
  std::set<std::string> keys_;
  std::vector<std::string> open_sets_;  // sets being expanded, outermost first
};

}  // namespace

std::string command_key(std::string_view group_key, std::string_view command) {
  // ("core:window", "close") gives "plugin:window|close", and ("dialog", "open") gives
  // "plugin:dialog|open".
  if (group_key.starts_with(kCorePrefix)) group_key.remove_prefix(kCorePrefix.size());
  std::string key = "plugin:";
  key.append(group_key).append("|").append(command);
  return key;
}

base::Result<std::set<std::string>, ExpandError> expand_permission_set(const Manifests& manifests,
                                                                       std::string_view name) {
  // A name without a colon has no group, so it is reported as unknown.
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) {
    return base::unexpected(ExpandError{ExpandError::Kind::UnknownName, std::string(name)});
  }
  SetExpander expander(manifests);
  auto result =
      expander.expand(std::string(name.substr(0, colon)), std::string(name.substr(colon + 1)));
  if (!result) return base::unexpected(std::move(result).error());
  return std::move(expander).take_keys();
}

}  // namespace fw::acl
