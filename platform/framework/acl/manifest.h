#pragma once

// Permission manifests: for each command group that pages may call, the rules that allow or deny
// its commands and the sets that bundle rules. Plain values; the framework builds them once at
// start-up and only reads them afterwards, so they may be read from any thread.
//
// Names across manifests: a set or rule is named from outside its group as group key + ":" +
// identifier ("core:path:default", "core:event:allow-listen").

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fw::acl {

struct PermissionRule {
  std::string identifier;  // equal to its key in GroupManifest::rules
  // Free text about the rule; absent in the standard data and never consulted.
  std::optional<std::string> note;
  std::vector<std::string> allow_commands;
  std::vector<std::string> deny_commands;
  std::optional<std::vector<nlohmann::json>> allow_scope;
  std::optional<std::vector<nlohmann::json>> deny_scope;
  // One code per platform the rule is limited to; absent means every platform. Absent in the
  // standard data, and no decision here depends on it.
  std::optional<std::vector<std::uint8_t>> platform_codes;
  // A non-zero number attached to the rule; absent in the standard data and never consulted.
  std::optional<std::uint64_t> serial;
};

struct RuleSet {
  std::string identifier;
  std::string note;  // empty in the standard data and never consulted
  // Identifiers of rules of the same group, or names of other groups' sets or rules
  // ("core:path:default"), in their stored order, which is not sorted.
  std::vector<std::string> members;
};

struct GroupManifest {
  std::optional<RuleSet> default_set;  // identifier "default"
  std::map<std::string, PermissionRule> rules;
  std::map<std::string, RuleSet> rule_sets;
  std::optional<nlohmann::json> scope_schema;
};

// Group key ("core:window", "dialog") to its manifest; keys ordered byte by byte.
using Manifests = std::map<std::string, GroupManifest>;

}  // namespace fw::acl
