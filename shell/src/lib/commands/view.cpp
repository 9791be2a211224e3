/*
 * Builds the View that the rail shows and turns it into JSON text. snapshot_view copies it out of
 * AppState, serialize_view appends the JSON form, and view_event_payload pairs an event name with
 * that text.
 */
#include "shell/src/lib/commands/view.h"

#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/json_text.h"

namespace brindlemoor {

void serialize_view(const View& view, std::string& out) {
  out += "{\"instances\":[";
  for (std::size_t i = 0; i < view.instances.size(); ++i) {
    const Instance& instance = view.instances[i];
    // A comma goes before every entry but the first, so the array never ends in a trailing comma.
    if (i > 0) out += ',';
    out += "{\"id\":";
    write_json_string(out, instance.id);
    out += ",\"name\":";
    write_json_string(out, instance.name);
    out += ",\"address\":";
    write_json_string(out, instance.address);
    out += '}';
  }
  out += "],\"active\":";
  write_json_string(out, view.active);
  out += ",\"expanded\":";
  // Booleans are written as bare JSON literals, not as strings.
  out += view.expanded ? "true" : "false";
  out += '}';
}

View snapshot_view(const fw::ApplicationHandle& app) {
  AppState& state = app_state(app);
  View view;
  {
    auto store = state.store.lock_or_panic();
    view.instances = clone_instances(store->instances);
    view.active = store->active;
  }
  view.expanded = *state.expanded.lock_or_panic();
  return view;
}

std::pair<std::string, std::string> view_event_payload(std::string_view event_name,
                                                       const View& view) {
  std::string json;
  serialize_view(view, json);
  return {std::string(event_name), std::move(json)};
}

}  // namespace brindlemoor
