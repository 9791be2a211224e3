/*
 * Checks standard_manifests against a hand-written table of every group. It covers the group keys
 * in map order and, for each group, the exact rules derived from its command list plus the named
 * extras. It also checks the default set's members in stored order, the absence of notes, platform
 * codes, serials, extra sets and scope schema, and the total of 355 rules. A second test checks
 * that every default member resolves, and a third fixes the scope of opener's allow-default-urls.
 */
#include "platform/framework/acl/standard_manifests.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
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

  // Built afresh for each test by the fixture and never changed by it.
  const Manifests manifests_ = standard_manifests();
};

// Every group written out by hand: its commands in ascending byte order and its default set in
// stored order. Kept apart from the data under test on purpose, so that a name misspelt there in
// both the command list and the default set still fails here.
struct GroupTable {
  const char* key;
  Strings commands;
  Strings default_members;
};

// Rows are in ascending byte order of key ("core" before "core:app", "dialog" after
// "core:window"), because the first test compares them with the keys in the order the manifests
// iterate them. Command lists follow the same order: "set_fullscreen" comes before
// "set_fullscreen_on_monitor", and "is_maximizable" before "is_maximized".
const GroupTable kGroups[] = {
    {"core",
     {},
     {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
      "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
      "core:tray:default"}},
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "exit",
      "fetch_data_store_identifiers", "framework_version", "identifier", "name",
      "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
      "set_dock_visibility", "supports_multiple_windows", "version"},
     {"allow-version", "allow-name", "allow-framework-version", "allow-identifier",
      "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
      "allow-supports-multiple-windows"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"core:menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"},
     {"allow-new",
      "allow-append",
      "allow-prepend",
      "allow-insert",
      "allow-remove",
      "allow-remove-at",
      "allow-items",
      "allow-get",
      "allow-popup",
      "allow-create-default",
      "allow-set-as-app-menu",
      "allow-set-as-window-menu",
      "allow-text",
      "allow-set-text",
      "allow-is-enabled",
      "allow-set-enabled",
      "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp",
      "allow-set-as-help-menu-for-nsapp",
      "allow-is-checked",
      "allow-set-checked",
      "allow-set-icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
      "allow-extname", "allow-basename", "allow-is-absolute"}},
    {"core:resources", {"close"}, {"allow-close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"},
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
      "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
      "allow-set-icon-as-template", "allow-set-icon-with-as-template",
      "allow-set-show-menu-on-left-click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
      "webview_show", "webview_size"},
     {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
      "allow-internal-toggle-devtools"}},
    {"core:window",
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "create",
      "current_monitor",
      "cursor_position",
      "destroy",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "maximize",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "request_user_attention",
      "scale_factor",
      "scene_identifier",
      "set_always_on_bottom",
      "set_always_on_top",
      "set_background_color",
      "set_badge_count",
      "set_badge_label",
      "set_closable",
      "set_content_protected",
      "set_cursor_grab",
      "set_cursor_icon",
      "set_cursor_position",
      "set_cursor_visible",
      "set_decorations",
      "set_effects",
      "set_enabled",
      "set_focus",
      "set_focusable",
      "set_fullscreen",
      "set_fullscreen_on_monitor",
      "set_icon",
      "set_ignore_cursor_events",
      "set_max_size",
      "set_maximizable",
      "set_min_size",
      "set_minimizable",
      "set_overlay_icon",
      "set_position",
      "set_progress_bar",
      "set_resizable",
      "set_shadow",
      "set_simple_fullscreen",
      "set_size",
      "set_size_constraints",
      "set_skip_taskbar",
      "set_theme",
      "set_title",
      "set_title_bar_style",
      "set_visible_on_all_workspaces",
      "show",
      "start_dragging",
      "start_resize_dragging",
      "theme",
      "title",
      "toggle_maximize",
      "unmaximize",
      "unminimize"},
     {"allow-get-all-windows",    "allow-scale-factor",
      "allow-inner-position",     "allow-outer-position",
      "allow-inner-size",         "allow-outer-size",
      "allow-is-fullscreen",      "allow-is-minimized",
      "allow-is-maximized",       "allow-is-focused",
      "allow-is-decorated",       "allow-is-resizable",
      "allow-is-maximizable",     "allow-is-minimizable",
      "allow-is-closable",        "allow-is-visible",
      "allow-is-enabled",         "allow-title",
      "allow-current-monitor",    "allow-primary-monitor",
      "allow-monitor-from-point", "allow-available-monitors",
      "allow-cursor-position",    "allow-theme",
      "allow-is-always-on-top",   "allow-activity-name",
      "allow-scene-identifier",   "allow-internal-toggle-maximize"}},
    {"dialog", {"message", "open", "save"}, {"allow-message", "allow-save", "allow-open"}},
    {"opener",
     {"open_path", "open_url", "reveal_item_in_dir"},
     {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}},
    {"updater",
     {"check", "download", "download_and_install", "install"},
     {"allow-check", "allow-download", "allow-install", "allow-download-and-install"}},
};

// What a rule allows and denies, written as "allow message" / "deny message" lines.
using RuleCommands = std::map<std::string, Strings>;

// Allow lines come first, then deny lines, each in stored order, so comparing the lists checks
// both the direction and the command of every entry.
Strings commands_of(const PermissionRule& found) {
  Strings lines;
  for (const std::string& command : found.allow_commands) lines.push_back("allow " + command);
  for (const std::string& command : found.deny_commands) lines.push_back("deny " + command);
  return lines;
}

// The rules a group must hold: "allow-" + K and "deny-" + K for each command, K being the command
// with "-" for "_", and the few rules outside that scheme.
RuleCommands expected_rules(const GroupTable& row) {
  // Built from the command list alone, so a rule the manifests add or miss shows up as a
  // difference from this map.
  RuleCommands rules;
  for (const std::string& command : row.commands) {
    std::string kebab = command;
    // "set_fullscreen_on_monitor" yields "allow-set-fullscreen-on-monitor", while the line inside
    // keeps the underscores: "allow set_fullscreen_on_monitor".
    std::replace(kebab.begin(), kebab.end(), '_', '-');
    rules["allow-" + kebab] = {"allow " + command};
    rules["deny-" + kebab] = {"deny " + command};
  }
  if (std::string_view(row.key) == "dialog") {
    // "ask" and "confirm" both stand for "message" in both directions; the chained assignment
    // gives each the same single line.
    rules["allow-ask"] = rules["allow-confirm"] = {"allow message"};
    rules["deny-ask"] = rules["deny-confirm"] = {"deny message"};
  }
  // An empty list: this rule grants no command, and its scope is checked in its own test.
  if (std::string_view(row.key) == "opener") rules["allow-default-urls"] = {};
  return rules;
}

TEST_F(StandardManifests, each_group_holds_exactly_the_rules_and_default_set_of_its_table_row) {
  Strings keys;
  // Collected in the manifests' iteration order, so the table rows must follow that order for the
  // comparison to pass.
  for (const auto& [key, manifest] : manifests_) keys.push_back(key);
  Strings expected_keys;
  for (const GroupTable& row : kGroups) expected_keys.push_back(row.key);
  EXPECT_EQ(keys, expected_keys);

  std::size_t total = 0;
  for (const GroupTable& row : kGroups) {
    // A missing group already fails the key comparison; skipping it keeps group() from being
    // called with an absent key.
    if (!manifests_.contains(row.key)) continue;  // reported above
    const GroupManifest& manifest = group(row.key);
    RuleCommands found;
    for (const auto& [identifier, each] : manifest.rules) {
      found[identifier] = commands_of(each);
      EXPECT_EQ(each.identifier, identifier) << "row " << row.key;
      EXPECT_FALSE(each.note || each.platform_codes || each.serial) << row.key << ":" << identifier;
      // The only rule allowed a scope, so only it is spared the next check.
      if (identifier == "allow-default-urls") continue;  // its scope is checked below
      EXPECT_FALSE(each.allow_scope || each.deny_scope) << row.key << ":" << identifier;
    }
    // Comparing whole maps catches an extra rule, a missing rule, and a rule with the wrong
    // commands.
    EXPECT_EQ(found, expected_rules(row)) << "row " << row.key;
    ASSERT_TRUE(manifest.default_set) << "row " << row.key;
    EXPECT_EQ(manifest.default_set->identifier, "default") << "row " << row.key;
    EXPECT_EQ(manifest.default_set->note, "") << "row " << row.key;
    EXPECT_EQ(manifest.default_set->members, row.default_members) << "row " << row.key;
    // No named sets besides the default one; together with the next line, every group holds
    // nothing but rules and its default set.
    EXPECT_TRUE(manifest.rule_sets.empty()) << "row " << row.key;
    EXPECT_FALSE(manifest.scope_schema) << "row " << row.key;
    total += manifest.rules.size();
  }
  // 175 commands over all rows give 350 allow and deny rules; the four dialog aliases and opener's
  // allow-default-urls bring the total to 355.
  EXPECT_EQ(total, 355u);
}

// The default sets and the command lists are kept apart; every member must name a rule that the
// command lists produced (or, in "core", another group's default set).
TEST_F(StandardManifests, every_default_member_names_an_existing_allow_rule) {
  // default_set is dereferenced without a check, relying on the first test's assertion that every
  // group has one.
  for (const auto& [key, manifest] : manifests_) {
    for (const std::string& member : manifest.default_set->members) {
      // Members of "core" name other groups' default sets: "core:path:default" with its suffix
      // removed gives the key "core:path", which must exist.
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
      // A default member must only allow; an allow-named rule that also denied a command would
      // fail here.
      EXPECT_TRUE(found->second.deny_commands.empty()) << key << " member " << member;
    }
  }
}

TEST_F(StandardManifests, opener_default_urls_allows_four_address_patterns_and_no_command) {
  const PermissionRule& urls = rule("opener", "allow-default-urls");
  EXPECT_TRUE(urls.allow_commands.empty());
  EXPECT_TRUE(urls.deny_commands.empty());
  EXPECT_FALSE(urls.deny_scope);
  ASSERT_TRUE(urls.allow_scope);
  // Both sides become json arrays, which compare element by element, so the four patterns must
  // appear in this order.
  EXPECT_EQ(
      nlohmann::json(*urls.allow_scope),
      nlohmann::json::parse(
          R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"));
  // Unlike rules built from commands, this one has no deny counterpart.
  EXPECT_FALSE(group("opener").rules.contains("deny-default-urls"));
}

}  // namespace
}  // namespace fw::acl
