#pragma once

// One manifest check against one endpoint text, with the updater facility registered at start.
//
// Threading: wait_for_check blocks the calling thread until the check has ended. Call it from an
// update thread, never from the event loop's thread.

#include <optional>
#include <string_view>

#include "platform/base/result.h"
#include "platform/framework/app.h"
#include "platform/updater/available_update.h"
#include "platform/updater/update_error.h"

namespace brindlemoor {

// An update, no update (nothing), or the facility's error.
using CheckOutcome = base::Result<std::optional<updater::AvailableUpdate>, updater::UpdateError>;

// Parses the endpoint (a text that is no absolute URL, the empty one included, is "Updater does
// not have any endpoints set."), makes a fresh checker holding only that endpoint (anything but
// https is refused), builds it and runs the exchange. Nothing of the check survives but its
// outcome.
CheckOutcome check_endpoint(const fw::ApplicationHandle& app, std::string_view endpoint);

// Runs check_endpoint and returns its outcome. The check blocks on its network waits either way,
// so it runs right here on the calling thread; there is no separate runtime to hand it to.
CheckOutcome wait_for_check(const fw::ApplicationHandle& app, std::string_view endpoint);

}  // namespace brindlemoor
