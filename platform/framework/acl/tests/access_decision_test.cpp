/*
 * Checks decide_command_access against one Authority built by sample_authority. A table pairs each
 * request with the outcome it expects: handed to the application, allowed with a count of
 * applicable grants, or refused with the standard refusal text. Each row goes through
 * outcome_mismatch, which returns an empty string when they agree. Two more tests change the
 * authority: one declares an application manifest, so unprefixed commands then need a grant, and
 * one checks which grants an Allowed decision carries and in what order.
 */
#include "platform/framework/acl/access_decision.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/acl/tests/decision_outcome.h"

namespace fw::acl {
namespace {

// Every pattern text in this file compiles, so the result is unwrapped directly.
GlobPattern glob(const char* text) { return compile_glob_pattern(text).value(); }

// Builds a grant with no scope, web-view patterns first and window patterns optional;
// entry(PageContext::local(), {}, {"main"}) gives a local grant that names only the window label
// "main".
GrantEntry entry(PageContext context, std::vector<const char*> webviews,
                 std::vector<const char*> windows = {}) {
  // Only the context is given; both pattern lists start empty and scope stays unset.
  GrantEntry made{std::move(context)};
  for (const char* text : webviews) made.webview_patterns.push_back(glob(text));
  for (const char* text : windows) made.window_patterns.push_back(glob(text));
  return made;
}

// Grants that cover every road through the decision: local and remote contexts, web-view and
// window patterns, and denials that ignore labels.
Authority sample_authority() {
  Authority authority;
  auto& allowed = authority.access.allowed;
  // "run" has a local grant for web view "rail" and a remote grant for site.example pages in
  // windows labelled "viewer-*"; the rows check that each grant serves only its own kind of
  // origin.
  allowed["plugin:tools|run"] = {
      entry(PageContext::local(), {"rail"}),
      entry(PageContext::remote(glob("https://site.example/*")), {}, {"viewer-*"})};
  allowed["plugin:tools|stop"] = {entry(PageContext::local(), {}, {"main"})};
  // "wipe" is granted to remote pages in every web view, but the denial below covers every remote
  // address with no label patterns, so the table expects remote pages refused and local ones
  // allowed.
  allowed["plugin:tools|wipe"] = {entry(PageContext::local(), {"rail"}),
                                  entry(PageContext::remote(glob("*")), {"*"})};
  allowed["plugin:tools|halt"] = {entry(PageContext::local(), {"rail"})};
  auto& denied = authority.access.denied;
  denied["plugin:tools|wipe"] = {entry(PageContext::remote(glob("*")), {})};
  // The only label here is "nobody", yet the row local_denial_refuses_whatever_the_labels expects
  // a request from web view "rail" to be refused, so denial labels play no part.
  denied["plugin:tools|halt"] = {entry(PageContext::local(), {"nobody"})};
  return authority;
}

using testing::Outcome;
using testing::outcome_mismatch;

// A request is written as command, web-view label, window label, page origin;
// "granted_by_window_label" puts "main" third and matches the window grant of "stop".
struct DecisionCase {
  const char* name;
  AccessRequest request;
  Outcome outcome;
  // Read only for Allowed rows; outcome_mismatch ignores it for the other outcomes.
  std::size_t entries = 0;  // for Allowed
};

const PageOrigin kLocal = PageOrigin::local();
PageOrigin remote(const char* address) { return PageOrigin::remote(address); }

// "mainx" shows that a window label must match whole, and the evil.example row shows the same for
// an address that merely contains the allowed host. The trailing-space key shows that command keys
// are looked up exactly. Unprefixed commands, with no application manifest, reach the handler from
// local pages but are refused from remote ones.
const DecisionCase kCases[] = {
    {"own_command_from_local_page", {"get_view", "rail", "main", kLocal}, Outcome::App},
    {"own_command_from_any_local_web_view", {"anything", "other", "x", kLocal}, Outcome::App},
    {"own_command_from_remote_page",
     {"get_view", "inst-1", "main", remote("http://127.0.0.1:8080/")},
     Outcome::Refused},
    {"granted_by_web_view_label",
     {"plugin:tools|run", "rail", "main", kLocal},
     Outcome::Allowed,
     1},
    {"web_view_label_in_other_case",
     {"plugin:tools|run", "Rail", "main", kLocal},
     Outcome::Refused},
    {"granted_by_window_label", {"plugin:tools|stop", "any", "main", kLocal}, Outcome::Allowed, 1},
    {"window_label_not_matching", {"plugin:tools|stop", "main", "mainx", kLocal}, Outcome::Refused},
    {"remote_page_matching_address_and_window",
     {"plugin:tools|run", "v", "viewer-2", remote("https://site.example/a")},
     Outcome::Allowed,
     1},
    {"remote_page_with_other_address",
     {"plugin:tools|run", "v", "viewer-2", remote("https://evil.example/site.example/")},
     Outcome::Refused},
    {"remote_page_in_rail_web_view",
     {"plugin:tools|run", "rail", "main", remote("https://other.example/")},
     Outcome::Refused},
    {"local_page_in_window_only_remote_grants_cover",
     {"plugin:tools|run", "v", "viewer-2", kLocal},
     Outcome::Refused},
    {"remote_denial_refuses_remote_page_whatever_the_grant",
     {"plugin:tools|wipe", "any", "any", remote("https://site.example/")},
     Outcome::Refused},
    {"remote_denial_leaves_local_page_alone",
     {"plugin:tools|wipe", "rail", "main", kLocal},
     Outcome::Allowed,
     1},
    {"local_denial_refuses_whatever_the_labels",
     {"plugin:tools|halt", "rail", "main", kLocal},
     Outcome::Refused},
    {"command_without_any_grant", {"plugin:tools|fly", "rail", "main", kLocal}, Outcome::Refused},
    {"command_near_a_granted_key", {"plugin:tools|run ", "rail", "main", kLocal}, Outcome::Refused},
};

TEST(DecideCommandAccess, outcome_by_table) {
  const Authority authority = sample_authority();
  for (const DecisionCase& row : kCases) {
    EXPECT_EQ(outcome_mismatch(decide_command_access(authority, row.request), row.outcome,
                               row.request.command, row.entries),
              "")
        << "row " << row.name;
  }
}

// Once has_app_manifest is set, get_view is allowed through its grant, and add_instance, which has
// none, is refused instead of going to the handler.
TEST(DecideCommandAccess, declared_app_permissions_make_own_commands_need_a_grant) {
  Authority authority = sample_authority();
  authority.access.has_app_manifest = true;
  authority.access.allowed["get_view"] = {entry(PageContext::local(), {"rail"})};

  EXPECT_EQ(outcome_mismatch(decide_command_access(authority, {"get_view", "rail", "main", kLocal}),
                             Outcome::Allowed, "get_view"),
            "");
  EXPECT_EQ(
      outcome_mismatch(decide_command_access(authority, {"add_instance", "rail", "main", kLocal}),
                       Outcome::Refused, "add_instance"),
      "");
}

// The request matches the first grant by web view "rail" and the third by window "main", but not
// the second, which names web view "other". So two entries are expected, in stored order.
TEST(DecideCommandAccess, allowed_entries_are_those_that_apply_in_stored_order) {
  Authority authority;
  authority.access.allowed["plugin:tools|run"] = {entry(PageContext::local(), {"rail"}),
                                                  entry(PageContext::local(), {"other"}),
                                                  entry(PageContext::local(), {}, {"main"})};
  // A scope on the third grant only, so the second result entry can be told apart from the first.
  authority.access.allowed["plugin:tools|run"][2].scope = 7;

  const AccessDecision decision =
      decide_command_access(authority, {"plugin:tools|run", "rail", "main", kLocal});
  const auto* allowed = std::get_if<Allowed>(&decision);
  ASSERT_NE(allowed, nullptr);
  ASSERT_EQ(allowed->entries.size(), 2u);
  EXPECT_EQ(allowed->entries[0].webview_patterns[0].text(), "rail");
  EXPECT_EQ(allowed->entries[1].scope, 7u);
}

}  // namespace
}  // namespace fw::acl
