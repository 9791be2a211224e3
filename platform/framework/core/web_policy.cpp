// What a web view may do when its page moves on or acts outside itself: navigations, new windows,
// downloads and printing. Each policy is a list of ordered checks; the program's handler is asked
// last. What the page starts outside itself needs the user's action (user_actions.h).

#include <utility>

#include "platform/framework/app_origin.h"
#include "platform/framework/core/app_core.h"
#include "platform/url/url.h"

namespace fw::detail {
namespace {

std::optional<url::Url> parse_address(std::string_view address) {
  auto parsed = url::url_parse(address);
  if (!parsed) return std::nullopt;
  return std::move(parsed).value();
}

// The application's own pages are for local web views only.
bool forbidden_for(const WebviewRecord& webview, const url::Url& target) {
  return !webview.local && target.scheme() == kAppScheme;
}

}  // namespace

StartedBy AppCore::take_user_action(WebviewId webview) {
  auto registry = registry_.lock_or_panic();
  auto found = registry->webviews.find(webview);
  if (found == registry->webviews.end()) return StartedBy::Page;
  return found->second->user_actions.take(UserActions::Clock::now()) ? StartedBy::User
                                                                     : StartedBy::Page;
}

void AppCore::on_user_action(WebviewId webview) {
  auto registry = registry_.lock_or_panic();
  auto found = registry->webviews.find(webview);
  if (found != registry->webviews.end()) {
    found->second->user_actions.note(UserActions::Clock::now());
  }
}

bool AppCore::on_print_requested(WebviewId webview) {
  // A page prints on the user's action only; one action, one print dialog.
  return take_user_action(webview) == StartedBy::User;
}

NavigationVerdict AppCore::on_navigation(WebviewId webview, std::string_view address) {
  using Kind = NavigationVerdict::Kind;
  // 1. Only web views of this application navigate.
  auto record = webview_record(webview);
  if (!record) return {Kind::Refuse};
  // 2. A local web view shows the application's own pages and nothing else: a document of
  // elsewhere would run where page commands are answered. Its frames too, since a navigation
  // decision does not say whether it is the top document's.
  auto target = parse_address(address);
  if (record->local && !(target && lies_on_app_origin(target->href()))) return {Kind::Refuse};
  // 3. An address that does not parse is the engine's business.
  if (!target) return {Kind::Proceed};
  // 4. A remote web view never loads an app:// document or frame.
  if (forbidden_for(*record, *target)) return {Kind::Refuse};
  // 5. The program decides the rest, for the top document.
  std::shared_ptr<const NavigationHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    handler = record->navigation_handler;
  }
  if (!handler) return {Kind::Proceed};
  NavigationDecision decision = (*handler)(*target);
  if (!decision.cancelled) return {Kind::Proceed};
  // 5. What the program does instead runs once the runtime knows that the page's own top document
  //    started the navigation, and spends the user's action then.
  return {Kind::Route, [core = weak_from_this(), webview, instead = std::move(decision.instead)] {
            auto self = core.lock();
            if (self && instead) instead(self->take_user_action(webview));
          }};
}

bool AppCore::on_new_window(WebviewId webview, std::string_view address) {
  // 1. Only web views of this application ask.
  auto record = webview_record(webview);
  if (!record) return false;
  // 2. An address that does not parse is denied without asking.
  auto target = parse_address(address);
  if (!target) return false;
  // 3. A remote web view may not open the application's pages elsewhere either.
  if (forbidden_for(*record, *target)) return false;
  // 4. Without a handler nothing opens.
  std::shared_ptr<const NewWindowHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    handler = record->new_window_handler;
  }
  if (!handler) return false;
  // 5. A page opens nothing apart on its own, and one action of the user opens one thing.
  if (take_user_action(webview) != StartedBy::User) return false;
  if ((*handler)(*target, NewWindowFeatures{record->label}) != NewWindowResponse::Allow) {
    return false;
  }
  // 6. Allowed: a framework window of its own shows the address.
  std::string label;
  {
    auto registry = registry_.lock_or_panic();
    label = "window-" + std::to_string(registry->next_popup_number++);
  }
  WindowBuilder window = describe_window(handle(), label);
  WebviewBuilder view;
  view.label = label;
  view.url = WebviewUrl::external(*target);
  if (target->scheme() == kAppScheme) {
    view.url = WebviewUrl::app(std::string(target->path()));
  }
  auto made = create_window_now(window);
  if (!made) return false;
  auto child = create_webview_now(made->record().shared_from_this(), std::move(view),
                                  LogicalPosition{0, 0}, LogicalSize{800, 600}, true);
  if (!child) {
    forget_window(made->record().id);
    (void)runtime_->close_window(made->record().id);
    return false;
  }
  return true;
}

DownloadDecision AppCore::on_download_requested(WebviewId webview, std::string_view address,
                                                std::string proposed_destination) {
  // 1. Only web views of this application download.
  auto record = webview_record(webview);
  if (!record) return DownloadDecision{false, std::move(proposed_destination)};
  // 2. An address that does not parse is refused without asking.
  auto target = parse_address(address);
  if (!target) return DownloadDecision{false, std::move(proposed_destination)};
  // 3. A page downloads on the user's action (one click may save several files), or alone once
  //    in a while.
  std::shared_ptr<DownloadHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    if (!record->user_actions.take_download(UserActions::Clock::now())) {
      return DownloadDecision{false, std::move(proposed_destination)};
    }
    handler = record->download_handler;
  }
  // 4. Without a handler the engine's proposal stands.
  if (!handler) return DownloadDecision{true, std::move(proposed_destination)};
  // 5. The program decides, and may move the file elsewhere.
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Requested;
  event.url = target->href();
  event.destination = std::move(proposed_destination);
  bool allow = (*handler)(WebviewRef(record), event);
  // 6. The handler hears of the end of what it allowed, whatever becomes of the web view.
  if (allow) {
    auto registry = registry_.lock_or_panic();
    RunningDownloads& running = registry->running_downloads[webview];
    running.webview = record;
    running.handler = handler;
    ++running.count;
  }
  return DownloadDecision{allow, event.destination.string()};
}

void AppCore::on_download_finished(WebviewId webview, std::string_view address,
                                   std::optional<std::string> destination, bool success) {
  std::shared_ptr<WebviewRecord> record;
  std::shared_ptr<DownloadHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    auto running = registry->running_downloads.find(webview);
    if (running == registry->running_downloads.end()) return;  // not allowed by a handler
    record = running->second.webview;
    handler = running->second.handler;
    if (--running->second.count == 0) registry->running_downloads.erase(running);
  }
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Finished;
  event.url = std::string(address);
  if (destination) event.destination = std::filesystem::path(*destination);
  if (success && destination) event.saved_path = event.destination;
  event.success = success;
  (void)(*handler)(WebviewRef(record), event);
}

}  // namespace fw::detail
