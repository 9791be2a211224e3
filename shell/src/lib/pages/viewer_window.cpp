#include "shell/src/lib/pages/viewer_window.h"

#include <thread>
#include <utility>

#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/pages/downloads.h"
#include "shell/src/lib/pages/page_scripts.h"
#include "shell/src/lib/pages/routing.h"
#include "shell/src/lib/views/page_recovery.h"

namespace brindlemoor {

void open_viewer_window(const fw::ApplicationHandle& app, url::Url address) {
  // The window's label takes the counter's number before the addition; no lock, no second read.
  std::uint32_t number = app_state(app).viewer_counter.fetch_add(1);
  std::string label = std::string(kViewerLabelPrefix) + std::to_string(number);
  // The viewer's window, with its web view showing the address.
  auto window = fw::describe_window(app, label);
  fw::set_window_title(window, "Brindlemoor");
  fw::set_window_inner_size(window, 1000, 820);
  auto webview = fw::describe_webview(label, fw::WebviewUrl::external(address));
  // The link-click and footer scripts and handlers of its own, but no navigation handler:
  // whatever the viewer's page navigates to loads there.
  add_link_script(webview);
  fw::add_page_start_script(webview, footer_script(kPlatformName));
  fw::disable_native_drop_handler(webview);
  fw::set_new_window_handler(webview, [handle = fw::clone_app_handle(app)](
                                          url::Url target, fw::NewWindowFeatures features) {
    return on_viewer_new_window(handle, std::move(target), std::move(features));
  });
  fw::set_download_handler(webview, [handle = fw::clone_app_handle(app), label](
                                        const fw::WebviewRef& view, fw::DownloadEvent& event) {
    return on_viewer_download(handle, label, view, event);
  });
  fw::set_page_process_handler(webview, recover_page());
  // The window lives on in the framework; a failure is dropped.
  (void)fw::create_window_with_webview(std::move(window), std::move(webview));
}

void close_viewer_later(fw::ApplicationHandle app, std::string label) {
  // The download gets its moment to start before the window goes.
  std::this_thread::sleep_for(kViewerCloseDelay);
  // The user may have closed it meanwhile.
  auto webview = fw::webview_by_label(app, label);
  if (!webview) return;
  // Only a window that is nothing but this viewer is closed.
  fw::WindowRef window = fw::window_of_webview(*webview);
  if (fw::is_single_webview_window(window)) (void)fw::close_window(window);
}

}  // namespace brindlemoor
