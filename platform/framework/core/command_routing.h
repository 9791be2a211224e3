#pragma once

// Where an accepted page command goes: the application's handler, a built-in command group, or a
// plugin's handler; and the answer for a command nobody takes.
//
// Threading: the loop thread.

#include "platform/framework/command.h"
#include "platform/framework/core/access.h"
#include "platform/framework/core/app_core.h"

namespace fw::detail {

// Routes the request by the access outcome; the request is answered exactly once in every case
// (now, or later by whoever took it).
void route_command(AppCore& core, const AccessDecision& decision, WebviewId sender,
                   CommandRequest request);

}  // namespace fw::detail
