#include "shell/src/lib/app/setup.h"

#include "platform/base/thread.h"
#include "platform/framework/webview.h"
#include "shell/src/lib/app/app_menu.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/views/layout.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor {

fw::Result<void> setup(fw::ApplicationHandle& app, const UpdateCheck& periodic_check) {
  // 1–6. The menu bar; a failure stops before the store is loaded or the window exists.
  if (auto menu = install_app_menu(app); !menu) return menu;

  // 7. The stored instances, read with no lock held.
  Store loaded = load_store(app);
  *app_state(app).store.lock_or_panic() = std::move(loaded);

  // 8. The main window.
  auto description = fw::describe_window(app, "main");
  fw::set_window_title(description, "Brindlemoor");
  fw::set_window_inner_size(description, 1280, 840);
  fw::set_window_min_inner_size(description, 900, 600);
  fw::set_window_background(description, kRailBackground);
  auto window = fw::build_window(std::move(description));
  if (!window) return base::unexpected(std::move(window).error());

  // 9. The rail at the window's initial size; the layout below gives it its working size.
  auto rail = fw::add_child_webview(
      *window, rail_webview_builder(fw::WebviewUrl::app("index.html")), {0, 0}, {1280, 840});
  if (!rail) return base::unexpected(std::move(rail).error());

  // 10.
  fw::watch_window_events(*window,
                          [handle = fw::clone_app_handle(app)](const fw::WindowEvent& event) {
                            handle_main_window_event(handle, event);
                          });

  // 11.
  (void)sync_views(app);

  // 12. Never joined; it lives as long as the process.
  base::spawn_detached(
      [handle = fw::clone_app_handle(app), periodic_check] { periodic_check(handle); });
  return {};
}

void handle_main_window_event(const fw::ApplicationHandle& app, const fw::WindowEvent& event) {
  using Kind = fw::WindowEvent::Kind;
  if (event.kind == Kind::Resized || event.kind == Kind::ScaleFactorChanged) layout_views(app);
}

}  // namespace brindlemoor
