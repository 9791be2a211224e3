// Events from the host to pages: name rules, listeners, delivery.

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/framework/core/event_delivery.h"
#include "platform/framework/event.h"

namespace fw {

// Empty names fail, as does any byte outside ASCII letters, digits, "-", "/", ":" and "_";
// "app:ready" passes, "app ready" does not.
bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Result<void> emit_to_label(const ApplicationHandle& app, std::string_view target,
                           std::string_view event, std::string payload_json) {
  // The name is checked on the caller's thread, so a bad name fails before anything is posted to
  // the loop.
  if (!is_valid_event_name(event)) {
    return base::unexpected(
        Error{ErrorKind::InvalidEventName, detail::invalid_event_name_text(event)});
  }
  auto core = detail::shared_core(app);
  // Everything is captured by value because the task may run later on the loop, after the caller's
  // views have gone.
  return core->run_or_post([core, target = std::string(target), event = std::string(event),
                            payload = std::move(payload_json)]() {
    return detail::deliver_event_now(*core, target, event, payload);
  });
}

namespace detail {

std::string invalid_event_name_text(std::string_view name) {
  return "invalid event name '" + std::string(name) +
         "': only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed";
}

Result<void> deliver_event_now(AppCore& core, const std::optional<std::string>& target,
                               std::string_view event, std::string_view payload_json) {
  struct Delivery {
    WebviewId webview;
    std::vector<std::uint64_t> ids;
  };
  // Targets and listener ids are gathered under the registry lock; the runtime is called only
  // after the lock is released.
  std::vector<Delivery> deliveries;
  {
    auto registry = core.registry().lock_or_panic();
    for (const auto& [id, webview] : registry->webviews) {
      // Matching on the window's label reaches every web view in that window.
      if (target && webview->label != *target && webview->window->label != *target) continue;
      Delivery delivery{id, {}};
      for (const Listener& listener : webview->listeners) {
        if (listener.event == event) delivery.ids.push_back(listener.id);
      }
      // Web views with no listener for this event are left out, so the runtime is not called for
      // them.
      if (!delivery.ids.empty()) deliveries.push_back(std::move(delivery));
    }
  }
  Result<void> outcome;
  for (const Delivery& delivery : deliveries) {
    auto delivered =
        core.runtime().deliver_event(delivery.webview, event, payload_json, delivery.ids);
    // Only the first failure is kept; later web views are still delivered to.
    if (!delivered && outcome) outcome = base::unexpected(delivered.error());
  }
  return outcome;
}

void add_listener(AppCore& core, WebviewId webview, std::string event, std::uint64_t id) {
  auto registry = core.registry().lock_or_panic();
  auto found = registry->webviews.find(webview);
  // An unknown web view is ignored silently, here and in remove_listener.
  if (found == registry->webviews.end()) return;
  auto& listeners = found->second->listeners;
  // A page that registers one id twice keeps one subscription.
  std::erase_if(listeners, [&](const Listener& listener) { return listener.id == id; });
  listeners.push_back(Listener{std::move(event), id});
}

void remove_listener(AppCore& core, WebviewId webview, std::string_view event, std::uint64_t id) {
  auto registry = core.registry().lock_or_panic();
  auto found = registry->webviews.find(webview);
  if (found == registry->webviews.end()) return;
  // Both id and event must match; an id given with the wrong event stays subscribed.
  std::erase_if(found->second->listeners, [&](const Listener& listener) {
    return listener.id == id && listener.event == event;
  });
}

}  // namespace detail
}  // namespace fw
