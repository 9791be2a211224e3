#include "platform/framework/acl/standard_manifests.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fw::acl {
namespace {

using Strings = std::vector<std::string>;

class StandardManifests : public ::testing::Test {
 protected:
  const GroupManifest& group(const std::string& key) const { return manifests_.at(key); }
  const PermissionRule& rule(const std::string& key, const std::string& identifier) const {
    return group(key).rules.at(identifier);
  }

  const Manifests manifests_ = standard_manifests();
};

struct GroupShape {
  const char* key;
  std::size_t rules;
  std::size_t default_members;
};

const GroupShape kGroupShapes[] = {
    {"core", 0, 9},           {"core:app", 32, 8},   {"core:event", 8, 4},
    {"core:image", 10, 5},    {"core:menu", 44, 22}, {"core:path", 16, 8},
    {"core:resources", 2, 1}, {"core:tray", 24, 12}, {"core:webview", 36, 4},
    {"core:window", 158, 28}, {"dialog", 10, 3},     {"opener", 7, 3},
    {"updater", 8, 4},
};

TEST_F(StandardManifests, each_group_has_its_rules_and_default_set_by_table) {
  Strings keys;
  for (const auto& [key, manifest] : manifests_) keys.push_back(key);
  Strings expected_keys;
  for (const GroupShape& row : kGroupShapes) expected_keys.push_back(row.key);
  EXPECT_EQ(keys, expected_keys);

  std::size_t total = 0;
  for (const GroupShape& row : kGroupShapes) {
    const GroupManifest& manifest = group(row.key);
    EXPECT_EQ(manifest.rules.size(), row.rules) << "row " << row.key;
    ASSERT_TRUE(manifest.default_set) << "row " << row.key;
    EXPECT_EQ(manifest.default_set->identifier, "default") << "row " << row.key;
    EXPECT_EQ(manifest.default_set->note, "") << "row " << row.key;
    EXPECT_EQ(manifest.default_set->members.size(), row.default_members) << "row " << row.key;
    EXPECT_TRUE(manifest.rule_sets.empty()) << "row " << row.key;
    EXPECT_FALSE(manifest.scope_schema) << "row " << row.key;
    total += manifest.rules.size();
  }
  EXPECT_EQ(total, 355u);
}

// The default sets and the command lists are kept apart; every member must name a rule that the
// command lists produced (or, in "core", another group's default set).
TEST_F(StandardManifests, every_default_member_names_an_existing_allow_rule) {
  for (const auto& [key, manifest] : manifests_) {
    for (const std::string& member : manifest.default_set->members) {
      if (key == "core") {
        const std::string suffix = ":default";
        ASSERT_TRUE(member.ends_with(suffix)) << key << " member " << member;
        EXPECT_TRUE(manifests_.contains(member.substr(0, member.size() - suffix.size())))
            << key << " member " << member;
        continue;
      }
      const auto found = manifest.rules.find(member);
      ASSERT_NE(found, manifest.rules.end()) << key << " member " << member;
      EXPECT_TRUE(member.starts_with("allow-")) << key << " member " << member;
      EXPECT_TRUE(found->second.deny_commands.empty()) << key << " member " << member;
    }
  }
}

TEST_F(StandardManifests, core_default_names_the_nine_built_in_default_sets_in_stored_order) {
  EXPECT_EQ(group("core").default_set->members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST_F(StandardManifests, default_sets_keep_their_unsorted_order) {
  EXPECT_EQ(group("core:app").default_set->members,
            (Strings{"allow-version", "allow-name", "allow-framework-version", "allow-identifier",
                     "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                     "allow-supports-multiple-windows"}));
  EXPECT_EQ(group("opener").default_set->members,
            (Strings{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
}

struct FormedRule {
  const char* group;
  const char* identifier;
  Strings allow;
  Strings deny;
};

const FormedRule kFormedRules[] = {
    {"core:app", "allow-framework-version", {"framework_version"}, {}},
    {"core:app", "deny-exit", {}, {"exit"}},
    {"core:event", "allow-emit-to", {"emit_to"}, {}},
    {"core:menu", "deny-set-as-help-menu-for-nsapp", {}, {"set_as_help_menu_for_nsapp"}},
    {"core:window", "allow-set-size-constraints", {"set_size_constraints"}, {}},
    {"core:window", "deny-set-size", {}, {"set_size"}},
    {"core:resources", "allow-close", {"close"}, {}},
    {"dialog", "allow-ask", {"message"}, {}},
    {"dialog", "allow-confirm", {"message"}, {}},
    {"dialog", "deny-ask", {}, {"message"}},
    {"dialog", "deny-confirm", {}, {"message"}},
    {"dialog", "allow-message", {"message"}, {}},
    {"opener", "deny-open-path", {}, {"open_path"}},
    {"updater", "allow-download-and-install", {"download_and_install"}, {}},
};

TEST_F(StandardManifests, rules_allow_or_deny_their_command_by_table) {
  for (const FormedRule& row : kFormedRules) {
    const PermissionRule& found = rule(row.group, row.identifier);
    const std::string name = std::string(row.group) + ":" + row.identifier;
    EXPECT_EQ(found.identifier, row.identifier) << name;
    EXPECT_EQ(found.allow_commands, row.allow) << name;
    EXPECT_EQ(found.deny_commands, row.deny) << name;
    EXPECT_FALSE(found.allow_scope) << name;
    EXPECT_FALSE(found.deny_scope) << name;
    EXPECT_FALSE(found.note || found.platform_codes || found.serial) << name;
  }
}

TEST_F(StandardManifests, dialog_has_no_ask_or_confirm_command) {
  for (const auto& [identifier, dialog_rule] : group("dialog").rules) {
    for (const Strings* commands : {&dialog_rule.allow_commands, &dialog_rule.deny_commands}) {
      for (const std::string& command : *commands) {
        EXPECT_TRUE(command == "message" || command == "open" || command == "save")
            << identifier << " names " << command;
      }
    }
  }
}

TEST_F(StandardManifests, opener_default_urls_allows_four_address_patterns_and_no_command) {
  const PermissionRule& urls = rule("opener", "allow-default-urls");
  EXPECT_TRUE(urls.allow_commands.empty());
  EXPECT_TRUE(urls.deny_commands.empty());
  EXPECT_FALSE(urls.deny_scope);
  ASSERT_TRUE(urls.allow_scope);
  EXPECT_EQ(
      nlohmann::json(*urls.allow_scope),
      nlohmann::json::parse(
          R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"));
  EXPECT_FALSE(group("opener").rules.contains("deny-default-urls"));
}

TEST_F(StandardManifests, commands_outside_the_defaults_still_have_both_rules) {
  for (const char* identifier : {"allow-exit", "deny-exit", "allow-app-hide", "deny-app-hide"}) {
    EXPECT_TRUE(group("core:app").rules.contains(identifier)) << identifier;
  }
  const Strings& app_defaults = group("core:app").default_set->members;
  EXPECT_EQ(std::count(app_defaults.begin(), app_defaults.end(), "allow-exit"), 0);
}

}  // namespace
}  // namespace fw::acl
