/*
 * Checks the access authority built from the program's grant in four ways: the shape of every
 * grant entry, the exact list of granted command keys against a hand-written table, the
 * framework's decisions for sample requests, and a walk over the dialog, opener and updater
 * manifests. The fixture builds one authority per test and offers decide() as a shorthand for the
 * framework's decision function.
 */
#include "shell/config/access_grant.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/acl/access_decision.h"
#include "platform/framework/acl/manifest.h"
#include "platform/framework/acl/permission_set.h"
#include "platform/framework/acl/tests/decision_outcome.h"

namespace brindlemoor {
namespace {

using fw::acl::AccessDecision;
using fw::acl::PageOrigin;
using Strings = std::vector<std::string>;

class AccessGrant : public ::testing::Test {
 protected:
  AccessDecision decide(const std::string& command, const std::string& webview,
                        const std::string& window, PageOrigin origin) const {
    return fw::acl::decide_command_access(authority_, {command, webview, window, origin});
  }
  const fw::acl::Authority authority_ = build_access_authority();
  const PageOrigin local_ = PageOrigin::local();
  // Rows whose remote flag is set use this origin, so they stand for a non-local page rather than
  // the rail's local one.
  const PageOrigin instance_page_ = PageOrigin::remote("http://127.0.0.1:8080/dashboard");
};

TEST_F(AccessGrant, grants_92_keys_each_to_the_local_rail_alone) {
  const fw::acl::ResolvedAccess& access = authority_.access;
  EXPECT_EQ(access.allowed.size(), 92u);
  for (const auto& [key, entries] : access.allowed) {
    // An ASSERT inside the loop stops the test at the first entry list that does not have exactly
    // one element, so front() is never read from an empty vector.
    ASSERT_EQ(entries.size(), 1u) << key;
    const fw::acl::GrantEntry& entry = entries.front();
    EXPECT_TRUE(entry.context.is_local()) << key;
    EXPECT_TRUE(entry.window_patterns.empty()) << key;
    ASSERT_EQ(entry.webview_patterns.size(), 1u) << key;
    EXPECT_EQ(entry.webview_patterns.front().text(), "rail") << key;
    EXPECT_FALSE(entry.scope) << key;
  }
  EXPECT_TRUE(access.denied.empty());
  EXPECT_TRUE(access.command_scopes.empty());
  EXPECT_TRUE(access.global_scopes.empty());
  EXPECT_FALSE(access.has_app_manifest);
}

// The granted commands written out by hand, group by group in the grant's order, each group's
// commands in ascending byte order: what "core:default" must come to, not what the code expands.
const std::pair<const char*, Strings> kGrantedCommands[] = {
    {"app",
     {"bundle_type", "framework_version", "identifier", "name", "register_listener",
      "remove_listener", "supports_multiple_windows", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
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
      "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

TEST_F(AccessGrant, grants_exactly_the_92_keys_of_the_table_in_byte_order) {
  Strings expected;
  for (const auto& [group, commands] : kGrantedCommands) {
    for (const std::string& command : commands) {
      // Keys take the form "plugin:GROUP|COMMAND"; for example, group "event" with command "emit"
      // gives "plugin:event|emit".
      expected.push_back("plugin:" + std::string(group) + "|" + command);
    }
  }
  // The count is asserted first, so a mistyped table shows up as a wrong size before the longer
  // list comparison.
  ASSERT_EQ(expected.size(), 92u);
  Strings granted;
  for (const auto& [key, entries] : authority_.access.allowed) granted.push_back(key);
  // Vector equality checks order as well, so the allowed map must yield its keys in byte order;
  // for example, "plugin:menu|set_as_app_menu" comes before
  // "plugin:menu|set_as_help_menu_for_nsapp" because 'a' sorts before 'h'.
  EXPECT_EQ(granted, expected);
}

using fw::acl::testing::Outcome;
using fw::acl::testing::outcome_mismatch;

// One request to decide: the command key, the web-view and window labels, whether the page is
// remote, and the expected outcome; name identifies a failing row.
struct RequestCase {
  const char* name;
  const char* command;
  const char* webview;
  const char* window;
  bool remote;
  Outcome outcome;
};

// The rows mark the edges of the grant. The label must match "rail" exactly in case and length, a
// remote page in the rail web view is refused, and the window label plays no part. Commands
// outside the default set, such as exit and close, are refused, and the program's own command from
// the rail yields App.
const RequestCase kRequests[] = {
    {"rail_listens_to_events", "plugin:event|listen", "rail", "main", false, Outcome::Allowed},
    {"rail_reads_window_title", "plugin:window|title", "rail", "main", false, Outcome::Allowed},
    {"rail_reads_framework_version", "plugin:app|framework_version", "rail", "main", false,
     Outcome::Allowed},
    {"instance_page_listens", "plugin:event|listen", "inst-1", "main", true, Outcome::Refused},
    {"rail_own_command", "get_view", "rail", "main", false, Outcome::App},
    {"instance_page_own_command", "get_view", "inst-1", "main", true, Outcome::Refused},
    {"viewer_page_own_command", "get_view", "viewer-1", "viewer-1", true, Outcome::Refused},
    {"rail_exits", "plugin:app|exit", "rail", "main", false, Outcome::Refused},
    {"rail_hides_app", "plugin:app|app_hide", "rail", "main", false, Outcome::Refused},
    {"rail_closes_window", "plugin:window|close", "rail", "main", false, Outcome::Refused},
    {"label_in_other_case", "plugin:event|listen", "Rail", "main", false, Outcome::Refused},
    {"label_with_added_character", "plugin:event|listen", "rails", "main", false, Outcome::Refused},
    {"remote_page_in_rail_web_view", "plugin:event|listen", "rail", "main", true, Outcome::Refused},
    {"window_label_main_alone_grants_nothing", "plugin:event|listen", "main", "main", false,
     Outcome::Refused},
    {"rail_label_counts_in_any_window", "plugin:event|listen", "rail", "other", false,
     Outcome::Allowed},
};

TEST_F(AccessGrant, decides_page_requests_by_table) {
  for (const RequestCase& row : kRequests) {
    const AccessDecision decision =
        decide(row.command, row.webview, row.window, row.remote ? instance_page_ : local_);
    // The comparison with "" means outcome_mismatch gives an empty string on a match; otherwise
    // its text is reported together with the row name.
    EXPECT_EQ(outcome_mismatch(decision, row.outcome, row.command), "") << "row " << row.name;
  }
}

TEST_F(AccessGrant, no_plugin_command_reaches_any_page) {
  for (const auto& group : {"dialog", "opener", "updater"}) {
    // Each command a rule allows is turned into a full key by command_key. It must be refused from
    // the local rail and from a remote instance page alike, since the grant covers only
    // core:default.
    for (const auto& [identifier, rule] : authority_.manifests.at(group).rules) {
      for (const std::string& command : rule.allow_commands) {
        const std::string key = fw::acl::command_key(group, command);
        EXPECT_TRUE(std::holds_alternative<fw::acl::Refused>(decide(key, "rail", "main", local_)))
            << key << " from the rail";
        EXPECT_TRUE(
            std::holds_alternative<fw::acl::Refused>(decide(key, "inst-1", "main", instance_page_)))
            << key << " from an instance page";
      }
    }
  }
}

}  // namespace
}  // namespace brindlemoor
