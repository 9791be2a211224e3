#pragma once

// Events from the host to pages. A page subscribes with `window.__SHELL__.event.listen(name, fn)`
// (the command "plugin:event|listen", subject to the access check); its handler then receives
// {event, id, payload} for every event of that name sent to its web view's label. Payloads reach
// pages as JSON values, never spliced into script text. Listeners belong to a document: a new
// document starts with none.
//
// Threading: any thread (delivery is posted to the event loop).

#include <string>
#include <string_view>

#include "platform/framework/app.h"

namespace fw {

// Letters, digits, "-", "/", ":" and "_"; not empty.
bool is_valid_event_name(std::string_view name);

// Delivers the event to the listeners of every web view whose label is `target`, and of every web
// view in a window whose label is `target`. `payload_json` must be one JSON value.
// Errors: InvalidEventName.
Result<void> emit_to_label(const ApplicationHandle& app, std::string_view target,
                           std::string_view event, std::string payload_json);

}  // namespace fw
