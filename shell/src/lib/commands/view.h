#pragma once

// The `View`: what the rail shows. The answer of every page command and the payload of the event
// "view". Built fresh for each answer; it shares nothing with the store.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/framework/app.h"
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

struct View {
  std::vector<Instance> instances;
  std::string active;
  bool expanded = false;
  friend bool operator==(const View&, const View&) = default;
};

// Appends the compact JSON form: {"instances":[{"id":…,"name":…,"address":…}…],"active":…,
// "expanded":true|false}, texts escaped as JSON strings (controls escaped, everything else raw).
void serialize_view(const View& view, std::string& out);

// Copies instances and active under the store lock, releases it, then reads expanded under its
// own lock: the two locks are never held together. Fatal on a poisoned lock. Any thread.
View snapshot_view(const fw::ApplicationHandle& app);

// The arguments of the event: the event name and the View's JSON text.
std::pair<std::string, std::string> view_event_payload(std::string_view event_name,
                                                       const View& view);

}  // namespace brindlemoor
