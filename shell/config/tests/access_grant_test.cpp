#include "shell/config/access_grant.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/framework/acl/access_decision.h"
#include "platform/framework/acl/manifest.h"
#include "platform/framework/acl/permission_set.h"
#include "platform/framework/acl/tests/decision_outcome.h"

namespace brindlemoor {
namespace {

using fw::acl::AccessDecision;
using fw::acl::PageOrigin;

class AccessGrant : public ::testing::Test {
 protected:
  AccessDecision decide(const std::string& command, const std::string& webview,
                        const std::string& window, PageOrigin origin) const {
    return fw::acl::decide_command_access(authority_, {command, webview, window, origin});
  }
  // The key of every command that some rule of some manifest allows.
  std::set<std::string> every_command_key() const {
    std::set<std::string> keys;
    for (const auto& [group, manifest] : authority_.manifests) {
      for (const auto& [identifier, rule] : manifest.rules) {
        for (const std::string& command : rule.allow_commands) {
          keys.insert(fw::acl::command_key(group, command));
        }
      }
    }
    return keys;
  }

  const fw::acl::Authority authority_ = build_access_authority();
  const PageOrigin local_ = PageOrigin::local();
  const PageOrigin instance_page_ = PageOrigin::remote("http://127.0.0.1:8080/dashboard");
};

TEST_F(AccessGrant, grants_92_keys_each_to_the_local_rail_alone) {
  const fw::acl::ResolvedAccess& access = authority_.access;
  EXPECT_EQ(access.allowed.size(), 92u);
  for (const auto& [key, entries] : access.allowed) {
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

TEST_F(AccessGrant, lookup_finds_exactly_the_default_keys) {
  const auto expanded = fw::acl::expand_permission_set(authority_.manifests, "core:default");
  ASSERT_TRUE(expanded);
  for (const std::string& key : every_command_key()) {
    const auto found = authority_.access.allowed.find(key);
    if (expanded->contains(key)) {
      ASSERT_NE(found, authority_.access.allowed.end()) << key;
      EXPECT_EQ(found->second.size(), 1u) << key;
    } else {
      EXPECT_EQ(found, authority_.access.allowed.end()) << key;
    }
  }
  EXPECT_FALSE(authority_.access.allowed.contains("plugin:event|listen "));
  EXPECT_FALSE(authority_.access.allowed.contains("plugin:Event|listen"));
}

using fw::acl::testing::Outcome;
using fw::acl::testing::outcome_mismatch;

struct RequestCase {
  const char* name;
  const char* command;
  const char* webview;
  const char* window;
  bool remote;
  Outcome outcome;
};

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
    EXPECT_EQ(outcome_mismatch(decision, row.outcome, row.command), "") << "row " << row.name;
  }
}

TEST_F(AccessGrant, no_plugin_command_reaches_any_page) {
  for (const auto& group : {"dialog", "opener", "updater"}) {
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
