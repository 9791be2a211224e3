#include "shell/src/lib/views/layout.h"

#include <algorithm>

#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/commands/view.h"

namespace brindlemoor {

std::string instance_label(std::string_view id) { return "inst-" + std::string(id); }

void layout_views(const fw::ApplicationHandle& app) {
  // Without the main window there is nothing to lay out.
  auto window = fw::window_by_label(app, "main");
  if (!window) return;

  // The logical size from the physical size and the scale factor; the factor is read first.
  double scale = fw::window_scale_factor(*window).value_or(1.0);
  double width = kFallbackWidth;
  double height = kFallbackHeight;
  if (auto inner = fw::window_inner_size(*window)) {
    width = static_cast<double>(inner->width) / scale;
    height = static_cast<double>(inner->height) / scale;
  }
  // The narrow rail's width follows the user's text size, as its page's CSS pixels do.
  double rail_width = kRailWidth * fw::window_text_scale(*window).value_or(1.0);

  // The mode follows a fresh View; an open popup widens the rail whatever the mode.
  View view = snapshot_view(app);
  bool full = view.expanded || view.instances.empty();
  bool popup = app_state(app).popup_open.load();

  // The rail; a failed call does not stop the other.
  auto rail = fw::webview_by_label(app, "rail");
  if (rail) {
    (void)fw::set_webview_position(*rail, {0, 0});
    (void)fw::set_webview_size(*rail, {full || popup ? width : rail_width, height});
  }

  // The instance web views, in list order: only the active one is shown, beside the rail.
  double instance_width = std::max(width - rail_width, kLeastInstanceWidth);
  for (const Instance& instance : view.instances) {
    auto webview = fw::webview_by_label(app, instance_label(instance.id));
    if (!webview) continue;
    if (full || instance.id != view.active) {
      (void)fw::hide_webview(*webview);
      continue;
    }
    (void)fw::set_webview_position(*webview, {rail_width, 0});
    (void)fw::set_webview_size(*webview, {instance_width, height});
    (void)fw::show_webview(*webview);
  }

  // Last, since a web view that is shown comes to the front.
  if (rail && popup) (void)fw::bring_webview_to_front(*rail);
}

fw::WebviewBuilder rail_webview_builder(fw::WebviewUrl address) {
  fw::WebviewBuilder builder = fw::describe_webview("rail", std::move(address));
  // The page's own background covers it, except beside the rail while the popup is open.
  fw::make_background_transparent(builder);
  return builder;
}

}  // namespace brindlemoor
