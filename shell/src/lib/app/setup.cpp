#include "shell/src/lib/app/setup.h"

#include <cstdio>
#include <string>

#include "platform/base/thread.h"
#include "platform/framework/webview.h"
#include "shell/src/lib/app/app_menu.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/store_lock.h"
#include "shell/src/lib/views/layout.h"
#include "shell/src/lib/views/page_recovery.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor {
namespace {

// Another program keeps the store folder: this start leaves it, and everything after it, alone.
void end_as_already_running(const fw::ApplicationHandle& app, const std::filesystem::path& folder) {
  std::string line =
      "Brindlemoor l\u00e4uft bereits und h\u00e4lt den Ordner " + folder.string() + ".\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  fw::exit_app(app, kExitAlreadyRunning);
}

}  // namespace

fw::Result<void> setup(fw::ApplicationHandle& app, const UpdateCheck& periodic_check) {
  // The menu bar first; a failure stops before the store is loaded or the window exists.
  if (auto menu = install_app_menu(app); !menu) return menu;

  // The stored instances, read with no lock held, and only by the one program that keeps the
  // folder: another one there would overwrite its saves.
  const std::optional<std::filesystem::path> folder = store_dir(app);
  if (hold_store_folder(folder) == StoreFolderHold::HeldElsewhere) {
    end_as_already_running(app, *folder);
    return {};
  }
  Store loaded = load_store(app);
  *app_state(app).store.lock_or_panic() = std::move(loaded);

  // The main window.
  auto description = fw::describe_window(app, "main");
  fw::set_window_title(description, "Brindlemoor");
  fw::set_window_inner_size(description, 1280, 840);
  fw::set_window_min_inner_size(description, 900, 600);
  fw::set_window_background(description, kRailBackground);
  auto window = fw::build_window(std::move(description));
  if (!window) return base::unexpected(std::move(window).error());

  // The rail at the window's initial size; the layout below gives it its working size.
  auto rail_builder = rail_webview_builder(fw::WebviewUrl::app("index.html"));
  fw::set_page_process_handler(rail_builder, recover_rail(app));
  auto rail = fw::add_child_webview(*window, std::move(rail_builder), {0, 0}, {1280, 840});
  if (!rail) return base::unexpected(std::move(rail).error());

  // The main window's resizes and scale changes lay the views out again.
  fw::watch_window_events(*window,
                          [handle = fw::clone_app_handle(app)](const fw::WindowEvent& event) {
                            handle_main_window_event(handle, event);
                          });

  // The views in step with the loaded store, once; its View is not needed here.
  (void)sync_views(app);

  // The periodic update check, on a thread of its own; never joined, it lives as long as the
  // process.
  base::spawn_detached(
      [handle = fw::clone_app_handle(app), periodic_check] { periodic_check(handle); });
  return {};
}

void handle_main_window_event(const fw::ApplicationHandle& app, const fw::WindowEvent& event) {
  using Kind = fw::WindowEvent::Kind;
  if (event.kind == Kind::Resized || event.kind == Kind::ScaleFactorChanged ||
      event.kind == Kind::TextScaleChanged) {
    layout_views(app);
  }
}

}  // namespace brindlemoor
