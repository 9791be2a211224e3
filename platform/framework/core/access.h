#pragma once

// Who may send which page command: the decision the command channel takes before anything runs.
//
// Threading: a pure function of the application's access data and the request; any thread.

#include <optional>
#include <string>

#include "platform/framework/context.h"

namespace fw::detail {

// Where the sending document comes from, as the host established it.
struct Sender {
  std::string webview_label;
  std::string window_label;
  bool local = false;                 // a document of the application's own origin
  std::optional<std::string> origin;  // a remote document's origin, as its request carried it
};

struct AccessDecision {
  enum class Outcome {
    ToApplication,  // the application's own command handler takes it, without a lookup
    Allowed,        // a command with an applying grant
    Refused,        // the page's call fails with `refusal`
  };
  Outcome outcome;
  std::string refusal;  // "Command {} not allowed by ACL"
};

// The context's access data decides; a context without any grants none.
AccessDecision decide_access(const Context& context, const std::string& command,
                             const Sender& sender);

}  // namespace fw::detail
