#pragma once

// The navigations that a page's web view routes elsewhere when they turn out to be the top
// document's, as the web process keeps them between the web view's word and the request itself.
//
// Threading: one page's, on the web process's main thread.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace fw::gtk::web_process {

class RouteHolds {
 public:
  // Holds one navigation to `address`, the request's whole address. At most kRouteLimit at once:
  // a page whose navigations never reach a request (each replaced by the next) cannot make the
  // process hold ever more; the oldest goes first.
  void hold(std::string address);
  // Takes one navigation held for `address`; false when none is.
  bool take(std::string_view address);

 private:
  std::deque<std::string> held_;
};

// Whose a request is, by its fetch metadata (the Sec-Fetch-Mode and Sec-Fetch-Dest headers, which
// page scripts cannot set). The engine marks a navigation's request "navigate", and its
// destination "document" for the top document, "iframe" or "frame" (or "object", "embed") for a
// frame. It sends no fetch metadata to an address that is not potentially trustworthy (plain http
// to a host other than the loopback); such a request counts as a frame's navigation, so that a
// frame is never taken for the top document.
enum class RequestKind { TopDocument, Frame, NotNavigation };
RequestKind request_kind(std::optional<std::string_view> fetch_mode,
                         std::optional<std::string_view> fetch_destination);

// Whose a request of the application's own scheme is, which carries no fetch metadata (and only
// the application's own pages send): the top document's when the page's top document is loading
// this very address (`page_address`, see app_request_rule.h), else a frame's.
RequestKind app_request_kind(std::string_view page_address, std::string_view address);

}  // namespace fw::gtk::web_process
