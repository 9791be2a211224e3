/*
 * Carries out the rail page's commands and routes incoming requests to them by name. Each changing
 * command updates the shared Store or the expanded or popup flag under its lock and releases it.
 * It then calls sync_views or snapshot_view with no lock held, so the reply carries the resulting
 * View. invoke_dispatch reads the arguments, calls the command and answers through respond_view,
 * which serialises the View or rejects with the Message.
 */
#include "shell/src/lib/commands/page_commands.h"

#include <algorithm>
#include <string_view>

#include "platform/base/text.h"
#include "platform/framework/webview.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/views/layout.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor {
namespace {

// This is the upper bound that rename_instance applies, through base::take_chars, to the trimmed
// name.
constexpr std::size_t kMaxNameChars = 60;

// The answer of a command that always yields a View.
base::Result<View, Message> always(View view) { return view; }

}  // namespace

View get_view(const fw::ApplicationHandle& app) { return snapshot_view(app); }

base::Result<View, Message> add_instance(const fw::ApplicationHandle& app, std::string name,
                                         std::string address) {
  AppState& state = app_state(app);
  {
    auto store = state.store.lock_or_panic();
    auto added = add_instance_to_store(*store, name, address);
    // The Message from add_instance_to_store becomes the rejection, and the function returns
    // before expanded is touched.
    if (!added) return base::unexpected(std::move(added).error());
  }
  *state.expanded.lock_or_panic() = false;
  return sync_views(app);
}

base::Result<View, Message> rename_instance(const fw::ApplicationHandle& app, std::string id,
                                            std::string name) {
  std::string_view trimmed = base::trim(name);
  // A name that is empty or all whitespace is rejected before any lock is taken.
  if (trimmed.empty()) return base::unexpected(Message("Bitte einen Namen eingeben."));
  AppState& state = app_state(app);
  {
    auto store = state.store.lock_or_panic();
    auto& instances = store->instances;
    auto first = std::find_if(instances.begin(), instances.end(),
                              [&](const Instance& instance) { return instance.id == id; });
    // Only the first instance with that id is renamed. When none matches, nothing changes and a
    // fresh View is still returned.
    if (first != instances.end())
      first->name = std::string(base::take_chars(trimmed, kMaxNameChars));
  }
  return sync_views(app);
}

View remove_instance(const fw::ApplicationHandle& app, std::string id) {
  // The web view goes first, before any lock, whether or not an instance has the id.
  if (auto webview = fw::webview_by_label(app, "inst-" + id)) (void)fw::close_webview(*webview);
  AppState& state = app_state(app);
  {
    auto store = state.store.lock_or_panic();
    std::erase_if(store->instances, [&](const Instance& instance) { return instance.id == id; });
    // This runs after every erase, even when no instance had the id.
    repair_active(*store);
  }
  return sync_views(app);
}

View switch_instance(const fw::ApplicationHandle& app, std::string id) {
  AppState& state = app_state(app);
  {
    auto store = state.store.lock_or_panic();
    bool known = std::any_of(store->instances.begin(), store->instances.end(),
                             [&](const Instance& instance) { return instance.id == id; });
    // An unknown id leaves active as it was, but expanded is still cleared below.
    if (known) store->active = id;
    // Cleared while the store is still held, so that no snapshot shows the new active instance
    // with the old expanded state.
    *state.expanded.lock_or_panic() = false;
  }
  return sync_views(app);
}

View set_expanded(const fw::ApplicationHandle& app, bool expanded) {
  *app_state(app).expanded.lock_or_panic() = expanded;
  return sync_views(app);
}

View set_popup_open(const fw::ApplicationHandle& app, bool open) {
  // exchange returns the previous flag in the same atomic step, so was_open is the state from
  // before this call.
  bool was_open = app_state(app).popup_open.exchange(open);
  layout_views(app);
  // Only a call that keeps an already open popup open redraws the rail, and only if its web view
  // exists; a redraw failure is ignored.
  if (was_open && open) {
    if (auto rail = fw::webview_by_label(app, "rail")) (void)fw::redraw_webview(*rail);
  }
  return snapshot_view(app);
}

void respond_view(fw::CommandRequest& request, const base::Result<View, Message>& result) {
  if (!result) {
    // On an error only the Message is sent, as the rejection; no View is serialised.
    fw::resolve_command(request, fw::CommandReply::reject(result.error()));
    return;
  }
  std::string json;
  serialize_view(*result, json);
  fw::resolve_command(request, fw::CommandReply::resolve(std::move(json)));
}

// Returns false only for a command name it does not know. Every other path returns true, whether
// the command ran or an argument read failed.
bool invoke_dispatch(fw::CommandRequest& request) {
  const std::string& command = request.command();
  auto text = [&](std::string_view key) {
    return fw::read_command_argument<std::string>(request, key);
  };

  // Arguments are read in the order of the command's keys; the first that fails has already
  // rejected the call, and the command does not run.
  if (command == "get_view") {
    respond_view(request, always(get_view(fw::command_app_handle(request))));
  } else if (command == "add_instance") {
    auto name = text("name");
    if (!name) return true;
    auto address = text("address");
    // The address is read only after the name has been read successfully; if the name fails, this
    // line is never reached.
    if (!address) return true;
    respond_view(request, add_instance(fw::command_app_handle(request), std::move(*name),
                                       std::move(*address)));
  } else if (command == "rename_instance") {
    auto id = text("id");
    if (!id) return true;
    auto name = text("name");
    if (!name) return true;
    respond_view(request, rename_instance(fw::command_app_handle(request), std::move(*id),
                                          std::move(*name)));
  } else if (command == "remove_instance") {
    auto id = text("id");
    if (!id) return true;
    respond_view(request, always(remove_instance(fw::command_app_handle(request), std::move(*id))));
  } else if (command == "switch_instance") {
    auto id = text("id");
    if (!id) return true;
    respond_view(request, always(switch_instance(fw::command_app_handle(request), std::move(*id))));
  } else if (command == "set_expanded") {
    // The two flag commands read a bool argument instead of a string, under their own keys
    // "expanded" and "open".
    auto expanded = fw::read_command_argument<bool>(request, "expanded");
    if (!expanded) return true;
    respond_view(request, always(set_expanded(fw::command_app_handle(request), *expanded)));
  } else if (command == "set_popup_open") {
    auto open = fw::read_command_argument<bool>(request, "open");
    if (!open) return true;
    respond_view(request, always(set_popup_open(fw::command_app_handle(request), *open)));
  } else {
    return false;
  }
  return true;
}

}  // namespace brindlemoor
