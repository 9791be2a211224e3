#pragma once

// Test support: compares an access decision with the outcome a table row expects.

#include <string>
#include <variant>

#include "platform/framework/acl/access_decision.h"

namespace fw::acl::testing {

enum class Outcome { App, Allowed, Refused };

// Empty when `decision` is `outcome`: for Allowed with `entries` grants, for Refused with the
// refusal text of `command`. Otherwise says what was decided instead.
inline std::string outcome_mismatch(const AccessDecision& decision, Outcome outcome,
                                    const std::string& command, std::size_t entries = 1) {
  if (const auto* allowed = std::get_if<Allowed>(&decision)) {
    if (outcome != Outcome::Allowed) return "allowed";
    if (allowed->entries.size() != entries) {
      return "allowed with " + std::to_string(allowed->entries.size()) + " entries";
    }
    return "";
  }
  if (const auto* refused = std::get_if<Refused>(&decision)) {
    if (outcome != Outcome::Refused) return "refused";
    const std::string expected = "Command " + command + " not allowed by ACL";
    return refused->message == expected ? "" : "refused with \"" + refused->message + "\"";
  }
  return outcome == Outcome::App ? "" : "sent to the application's handler";
}

}  // namespace fw::acl::testing
