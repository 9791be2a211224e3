#include "shell/src/lib/pages/routing.h"

#include <utility>

#include "platform/framework/opener.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/commands/page_commands.h"
#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/pages/viewer_target.h"
#include "shell/src/lib/pages/viewer_window.h"
#include "shell/src/lib/signin/login_handoff.h"

namespace brindlemoor {
namespace {

// The instance whose web view `label` is becomes the active one, as a click on its rail button
// makes it: store, rail and views in step.
void show_instance_view(const fw::ApplicationHandle& app, std::string_view label) {
  constexpr std::string_view kPrefix = "inst-";
  if (!label.starts_with(kPrefix)) return;
  (void)switch_instance(app, std::string(label.substr(kPrefix.size())));
}

// The opener refuses every scheme but http, https, mailto and tel; its failures stay unreported.
void open_in_browser(const fw::ApplicationHandle& app, const url::Url& target) {
  (void)fw::open_url_in_browser(fw::opener_state(app), target.href());
}

// The sign-in start of the instance view `label`, the user's or the page's alone.
void hand_off_login(const fw::ApplicationHandle& app, const std::string& label,
                    const url::Url& target, fw::StartedBy started_by) {
  PendingHandoffs& pending = app_state(app).handoffs;
  // 1. A page that starts the sign-in by itself (a login page that goes straight on to the identity
  //    provider) reuses a hand-off that still waits: no second browser tab, no second listener.
  if (started_by == fw::StartedBy::Page && pending.pending(label)) return;
  // 2. The user's every click hands off anew, with a listener of its own; the result shows in
  //    this instance's view, which then becomes the active one.
  start_login_handoff(app, label, target, pending,
                      [app, label] { show_instance_view(app, label); });
}

}  // namespace

fw::NavigationDecision on_instance_navigation(const fw::ApplicationHandle& app,
                                              const url::Url& instance, const std::string& label,
                                              const url::Url& target) {
  // Marked by the link-click script: a viewer window, whatever site it names, for the user's
  // click only (the page cannot open windows by itself).
  if (auto viewer = viewer_target(target)) {
    return fw::NavigationDecision::cancel(
        [app = fw::clone_app_handle(app), viewer = std::move(*viewer)](fw::StartedBy started_by) {
          if (started_by == fw::StartedBy::User) open_viewer_window(app, viewer);
        });
  }
  // The sign-in start is handed to the system browser.
  if (is_login_start(instance, target)) {
    return fw::NavigationDecision::cancel(
        [app = fw::clone_app_handle(app), label, target](fw::StartedBy started_by) {
          hand_off_login(app, label, target, started_by);
        });
  }
  // Everything else loads in the instance view.
  return fw::NavigationDecision::proceed();
}

fw::NewWindowResponse on_instance_new_window(const fw::ApplicationHandle& app,
                                             const url::Url& instance, url::Url target,
                                             fw::NewWindowFeatures) {
  // The instance's own site (schemes are not compared): a viewer window, marker and all.
  if (same_site(instance, target)) {
    open_viewer_window(app, std::move(target));
  } else {
    // Another site goes to the system browser.
    open_in_browser(app, target);
  }
  // The engine itself opens no window either way.
  return fw::NewWindowResponse::Deny;
}

fw::NewWindowResponse on_viewer_new_window(const fw::ApplicationHandle& app, url::Url target,
                                           fw::NewWindowFeatures) {
  // Even the instance's own site: a viewer opens no further viewers.
  open_in_browser(app, target);
  return fw::NewWindowResponse::Deny;
}

}  // namespace brindlemoor
