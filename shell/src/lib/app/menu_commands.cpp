#include "shell/src/lib/app/menu_commands.h"

#include <limits>
#include <string>

#include "platform/base/thread.h"
#include "platform/framework/webview.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/commands/page_commands.h"
#include "shell/src/lib/views/layout.h"

namespace brindlemoor {
namespace {

constexpr std::string_view kInstancePrefix = "inst-nr-";

// Runs the operation on the active instance's web view, when it exists; a failure is ignored.
void in_active_instance(const fw::ApplicationHandle& app,
                        fw::Result<void> (*operation)(const fw::WebviewRef&)) {
  std::string active = app_state(app).store.lock_or_panic()->active;
  if (auto webview = fw::webview_by_label(app, instance_label(active))) (void)operation(*webview);
}

void switch_to_number(const fw::ApplicationHandle& app, std::uint64_t n) {
  std::string id;
  {
    auto store = app_state(app).store.lock_or_panic();
    if (n < 1 || n > store->instances.size()) return;
    id = store->instances[n - 1].id;
  }
  (void)switch_instance(fw::clone_app_handle(app), std::move(id));
}

}  // namespace

std::optional<std::uint64_t> parse_instance_number(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

void handle_menu_command(const fw::ApplicationHandle& app, const fw::MenuEvent& event,
                         const UpdateCheck& manual_check) {
  const std::string& id = event.id;
  if (id == "add-instance") {
    (void)set_expanded(fw::clone_app_handle(app), true);
  } else if (id == "updates") {
    // Every choice starts a check of its own; nothing waits for or serialises them.
    base::spawn_detached(
        [handle = fw::clone_app_handle(app), manual_check] { manual_check(handle); });
  } else if (id == "zurueck") {
    // NOTE: the engine's own back and reload, not the page's history.back() and
    // location.reload(): after a failed load the document is the engine's error page, whose
    // reload never asks the site again, and a page whose process ended runs no script at all.
    in_active_instance(app, fw::go_back_webview);
  } else if (id == "neu-laden") {
    in_active_instance(app, fw::reload_webview);
  } else if (id.starts_with(kInstancePrefix)) {
    if (auto n = parse_instance_number(std::string_view(id).substr(kInstancePrefix.size()))) {
      switch_to_number(app, *n);
    }
  }
}

}  // namespace brindlemoor
