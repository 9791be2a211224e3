#include "shell/src/lib/views/sync_views.h"

#include <algorithm>
#include <optional>

#include "platform/framework/event.h"
#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/app/warning.h"
#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/store_saver.h"
#include "shell/src/lib/pages/downloads.h"
#include "shell/src/lib/pages/page_scripts.h"
#include "shell/src/lib/pages/routing.h"
#include "shell/src/lib/views/layout.h"
#include "shell/src/lib/views/page_recovery.h"

namespace brindlemoor {
namespace {

constexpr fw::LogicalPosition kInstancePosition{kRailWidth, 0};
constexpr fw::LogicalSize kInstanceInitialSize{800, 600};

void save(const fw::ApplicationHandle& app) {
  // The folder is found before the lock; a poisoned lock only skips the save.
  auto dir = store_dir(app);
  auto locked = app_state(app).store.lock();
  bool poisoned = locked.poisoned();
  auto store = std::move(locked).into_guard();
  if (!dir || poisoned) return;
  // A copy of this state goes to the disk on the saver's thread: the frame that shows the change
  // does not wait for the disk. The outcome is taken in there.
  store_saver().save(*dir, *store,
                     [handle = fw::clone_app_handle(app), file = *dir / kStoreFileName](
                         const Store& saved, const base::Result<void, WriteFailure>& outcome) {
                       // NOTE: a failed save is not absorbed without a word: the user is told
                       // once (save_watch.h).
                       if (take_save_outcome(*app_state(handle).save_watch.lock_or_panic(), saved,
                                             outcome.has_value())) {
                         show_warning(handle, failed_save_text(file, outcome.error().error));
                       }
                     });
}

std::optional<Instance> active_instance(const fw::ApplicationHandle& app) {
  AppState& state = app_state(app);
  std::string active = state.store.lock_or_panic()->active;
  auto store = state.store.lock_or_panic();
  auto found = std::find_if(store->instances.begin(), store->instances.end(),
                            [&](const Instance& instance) { return instance.id == active; });
  if (found == store->instances.end()) return std::nullopt;
  return *found;
}

void ensure_instance_webview(const fw::ApplicationHandle& app, const Instance& instance) {
  std::string label = instance_label(instance.id);
  // An existing web view is left as it is: its page, scripts and handlers are not renewed.
  if (fw::webview_by_label(app, label)) return;
  auto window = fw::window_by_label(app, "main");
  auto address = normalize_address(instance.address);
  if (!window || !address) return;
  (void)fw::add_child_webview(*window, instance_webview_builder(app, *address, std::move(label)),
                              kInstancePosition, kInstanceInitialSize);
}

}  // namespace

fw::WebviewBuilder instance_webview_builder(const fw::ApplicationHandle& app,
                                            const url::Url& address, std::string label) {
  auto builder = fw::describe_webview(label, fw::WebviewUrl::external(address));
  // The link-click script runs before the footer script in every document.
  add_link_script(builder);
  fw::add_page_start_script(builder, footer_script(kPlatformName));
  fw::set_navigation_handler(builder, [handle = fw::clone_app_handle(app), address,
                                       label = std::move(label)](const url::Url& target) {
    return on_instance_navigation(handle, address, label, target);
  });
  fw::set_new_window_handler(builder, [handle = fw::clone_app_handle(app), address](
                                          url::Url target, fw::NewWindowFeatures features) {
    return on_instance_new_window(handle, address, std::move(target), std::move(features));
  });
  fw::set_download_handler(builder, [handle = fw::clone_app_handle(app)](
                                        const fw::WebviewRef& webview, fw::DownloadEvent& event) {
    return on_instance_download(handle, webview, event);
  });
  fw::disable_native_drop_handler(builder);
  fw::set_page_process_handler(builder, recover_page());
  return builder;
}

View sync_views(const fw::ApplicationHandle& app) {
  save(app);
  if (auto instance = active_instance(app)) ensure_instance_webview(app, *instance);
  layout_views(app);
  View view = snapshot_view(app);
  // emit_to_label checks the event name; a refused name or delivery sends nothing.
  auto [name, payload] = view_event_payload("view", view);
  (void)fw::emit_to_label(app, "rail", name, std::move(payload));
  return view;
}

}  // namespace brindlemoor
