// What a web view may do when its page moves on: navigations, new windows and downloads. Each
// policy is a list of ordered checks; the program's handler is asked last.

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
  return {Kind::Route, std::move(decision.instead)};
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
  if ((*handler)(*target, NewWindowFeatures{record->label}) != NewWindowResponse::Allow) {
    return false;
  }
  // 5. Allowed: a framework window of its own shows the address.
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
  // 3. Without a handler the engine's proposal stands.
  std::shared_ptr<DownloadHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    handler = record->download_handler;
  }
  if (!handler) return DownloadDecision{true, std::move(proposed_destination)};
  // 4. The program decides, and may move the file elsewhere.
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Requested;
  event.url = target->href();
  event.destination = std::move(proposed_destination);
  bool allow = (*handler)(WebviewRef(record), event);
  return DownloadDecision{allow, event.destination.string()};
}

void AppCore::on_download_finished(WebviewId webview, std::string_view address,
                                   std::optional<std::string> saved_path, bool success) {
  auto record = webview_record(webview);
  if (!record) return;
  std::shared_ptr<DownloadHandler> handler;
  {
    auto registry = registry_.lock_or_panic();
    handler = record->download_handler;
  }
  if (!handler) return;
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::Finished;
  event.url = std::string(address);
  if (saved_path) event.saved_path = std::filesystem::path(*saved_path);
  event.success = success;
  (void)(*handler)(WebviewRef(record), event);
}

}  // namespace fw::detail
