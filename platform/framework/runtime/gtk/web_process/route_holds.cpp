/*
 * Keeps the addresses that a page's web view asked to hold, in the order they came and with
 * repeats, and tells whose a request is. It decides this from the fetch metadata, or, for the
 * application's own scheme, by comparing the request's address with the address the page is
 * loading.
 */
#include "platform/framework/runtime/gtk/web_process/route_holds.h"

#include <algorithm>

#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk::web_process {

void RouteHolds::hold(std::string address) {
  // At the limit the oldest entry at the front leaves before the new one enters, so the deque
  // never holds more than kRouteLimit.
  if (held_.size() == kRouteLimit) held_.pop_front();
  held_.push_back(std::move(address));
}

bool RouteHolds::take(std::string_view address) {
  // The search finds the oldest equal address, and only that one copy is erased; two equal holds
  // therefore need two takes.
  auto found = std::find(held_.begin(), held_.end(), address);
  if (found == held_.end()) return false;
  held_.erase(found);
  return true;
}

RequestKind request_kind(std::optional<std::string_view> fetch_mode,
                         std::optional<std::string_view> fetch_destination) {
  // A missing mode counts as a navigation. After that, only the destination "document" makes the
  // top document, and a missing destination compares unequal, which gives Frame.
  if (fetch_mode && *fetch_mode != "navigate") return RequestKind::NotNavigation;
  return fetch_destination == "document" ? RequestKind::TopDocument : RequestKind::Frame;
}

RequestKind app_request_kind(std::string_view page_address, std::string_view address) {
  return page_address == address ? RequestKind::TopDocument : RequestKind::Frame;
}

}  // namespace fw::gtk::web_process
