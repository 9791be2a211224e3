/*
 * Tests command_key and expand_permission_set. It first uses the standard manifests: the size and
 * groups of core:default, a plugin default set, and a single rule named directly. Then it uses
 * small hand-built manifests with nesting across groups, repeated members and deny rules. They
 * also cover each failure: an unknown group, set or member, a bare name, and a cycle.
 */
#include "platform/framework/acl/permission_set.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/framework/acl/standard_manifests.h"

namespace fw::acl {
namespace {

// Only a literal leading "core:" is removed; "score:x" merely contains it and keeps its full text.
TEST(CommandKey, drops_only_the_core_prefix) {
  EXPECT_EQ(command_key("core:event", "listen"), "plugin:event|listen");
  EXPECT_EQ(command_key("dialog", "message"), "plugin:dialog|message");
  EXPECT_EQ(command_key("score:x", "y"), "plugin:score:x|y");
}

// The expected 92 is the sum of the per-group counts below: 8+4+5+22+8+1+12+4+28.
TEST(ExpandPermissionSet, core_default_grants_92_keys_in_nine_groups_and_no_plugin_command) {
  auto keys = expand_permission_set(standard_manifests(), "core:default");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 92u);

  std::map<std::string, std::size_t> per_group;
  for (const std::string& key : *keys) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    // Takes the text between the seven characters of "plugin:" and the "|": "plugin:event|listen"
    // counts toward "event".
    per_group[key.substr(7, key.find('|') - 7)]++;
  }
  const std::map<std::string, std::size_t> expected = {
      {"app", 8},       {"event", 4}, {"image", 5},   {"menu", 22},   {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28},
  };
  EXPECT_EQ(per_group, expected);

  for (const char* key : {"plugin:event|listen", "plugin:app|framework_version",
                          "plugin:window|internal_toggle_maximize", "plugin:resources|close"}) {
    EXPECT_TRUE(keys->contains(key)) << key;
  }
  // Each of these commands has an allow rule in the manifests, but none is a member of its group's
  // default set.
  for (const char* key : {"plugin:app|exit", "plugin:app|app_hide", "plugin:window|close",
                          "plugin:webview|create_webview"}) {
    EXPECT_FALSE(keys->contains(key)) << key;
  }
}

// The opener default set also names allow-default-urls, which holds scope only, so it adds no key.
// A single rule can be expanded by naming it with its group's prefix.
TEST(ExpandPermissionSet, plugin_default_sets_grant_their_allowed_commands_and_no_scope_key) {
  const Manifests manifests = standard_manifests();
  auto opener = expand_permission_set(manifests, "opener:default");
  ASSERT_TRUE(opener);
  EXPECT_EQ(*opener,
            (std::set<std::string>{"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir"}));
  auto rule = expand_permission_set(manifests, "core:app:allow-exit");
  ASSERT_TRUE(rule);
  EXPECT_EQ(*rule, std::set<std::string>{"plugin:app|exit"});
}

// A small set of manifests that exercises naming, nesting and the failures.
Manifests sample_manifests() {
  Manifests manifests;
  GroupManifest tools;
  // "allow-run" allows "run" and "deny-run" denies it; only the former may produce a key.
  tools.rules["allow-run"] = PermissionRule{"allow-run", {}, {"run"}, {}};
  tools.rules["deny-run"] = PermissionRule{"deny-run", {}, {}, {"run"}};
  tools.default_set = RuleSet{"default", "", {"allow-run", "deny-run"}};
  // "loop" reaches app:outer, which names core:tools:loop again: a cycle that passes through two
  // groups.
  tools.rule_sets["loop"] = RuleSet{"loop", "", {"allow-run", "app:outer"}};
  // "allow-fly" is no rule of this group, so expanding "broken" must fail on it.
  tools.rule_sets["broken"] = RuleSet{"broken", "", {"allow-fly"}};
  manifests["core:tools"] = tools;

  GroupManifest app;
  // The same set twice in a row is repetition, not a cycle.
  app.default_set =
      RuleSet{"default", "", {"core:tools:default", "core:tools:allow-run", "core:tools:default"}};
  app.rule_sets["outer"] = RuleSet{"outer", "", {"core:tools:loop"}};
  // No group "ghost" exists, so the failure comes from a member, not from the name first asked
  // for.
  app.rule_sets["elsewhere"] = RuleSet{"elsewhere", "", {"ghost:default"}};
  manifests["app"] = app;
  return manifests;
}

TEST(ExpandPermissionSet, deny_rules_grant_nothing_and_a_set_reached_twice_is_no_cycle) {
  auto keys = expand_permission_set(sample_manifests(), "app:default");
  ASSERT_TRUE(keys);
  EXPECT_EQ(*keys, std::set<std::string>{"plugin:tools|run"});
}

struct FailureCase {
  const char* name;
  const char* set;
  ExpandError error;
};

// The reported name is the one that failed to resolve, which may be a member: "broken" reports
// core:tools:allow-fly. A cycle reports the set entered twice: app:outer, then core:tools:loop,
// then app:outer again. A bare "default" has no group and fails as unknown.
const FailureCase kFailures[] = {
    {"unknown_group", "ghost:default", {ExpandError::Kind::UnknownName, "ghost:default"}},
    {"unknown_set_of_known_group", "app:missing", {ExpandError::Kind::UnknownName, "app:missing"}},
    {"name_without_group", "default", {ExpandError::Kind::UnknownName, "default"}},
    {"member_naming_a_missing_rule",
     "core:tools:broken",
     {ExpandError::Kind::UnknownName, "core:tools:allow-fly"}},
    {"member_naming_a_missing_group",
     "app:elsewhere",
     {ExpandError::Kind::UnknownName, "ghost:default"}},
    {"set_that_contains_itself", "app:outer", {ExpandError::Kind::Cycle, "app:outer"}},
};

TEST(ExpandPermissionSet, unresolvable_names_and_cycles_are_errors_by_table) {
  const Manifests manifests = sample_manifests();
  for (const FailureCase& row : kFailures) {
    auto keys = expand_permission_set(manifests, row.set);
    ASSERT_FALSE(keys) << "row " << row.name;
    EXPECT_EQ(keys.error(), row.error) << "row " << row.name << ": " << keys.error().name;
  }
}

}  // namespace
}  // namespace fw::acl
