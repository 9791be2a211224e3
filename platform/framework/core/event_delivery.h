#pragma once

// Host-to-page events inside the core: the listeners of each web view's current document and the
// delivery of one event to the web views it is meant for.
//
// Threading: the loop thread (listeners are registry data; delivery calls the runtime).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/framework/core/app_core.h"

namespace fw::detail {

// The refusal text for a name that is_valid_event_name rejects.
std::string invalid_event_name_text(std::string_view name);

// Delivers to the listeners of `event` in every web view whose label is `target` or whose window's
// label is `target`; with no target, in every web view. The first runtime failure is returned,
// after every web view has had its turn.
Result<void> deliver_event_now(AppCore& core, const std::optional<std::string>& target,
                               std::string_view event, std::string_view payload_json);

void add_listener(AppCore& core, WebviewId webview, std::string event, std::uint64_t id);
void remove_listener(AppCore& core, WebviewId webview, std::string_view event, std::uint64_t id);

}  // namespace fw::detail
