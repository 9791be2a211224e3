// What a page's web process holds for its web view's routing, and which requests are the top
// document's.

#include "platform/framework/runtime/gtk/web_process/route_holds.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/framework/runtime/gtk/web_process/protocol.h"

namespace fw::gtk::web_process {
namespace {

// Two equal holds must be taken twice, and only by exactly the same address.
TEST(RouteHolds, each_hold_is_taken_once_by_an_equal_address) {
  RouteHolds holds;
  holds.hold("https://h.example/p?app_window=1");
  holds.hold("https://h.example/p?app_window=1");
  holds.hold("https://h.example/api/auth/google/start.php");
  // A fragment, or a query that is missing, makes the address unequal, so nothing is taken and the
  // holds stay.
  EXPECT_FALSE(holds.take("https://h.example/p?app_window=1#x"));
  EXPECT_FALSE(holds.take("https://h.example/p"));
  EXPECT_TRUE(holds.take("https://h.example/p?app_window=1"));
  // The second take uses the second copy, and the third take that follows finds none left.
  EXPECT_TRUE(holds.take("https://h.example/p?app_window=1"));
  EXPECT_FALSE(holds.take("https://h.example/p?app_window=1"));
  EXPECT_TRUE(holds.take("https://h.example/api/auth/google/start.php"));
}

TEST(RouteHolds, beyond_the_limit_the_oldest_hold_goes) {
  RouteHolds holds;
  // This makes kRouteLimit + 1 holds, numbered 0 to kRouteLimit; the last one pushes out hold 0.
  for (std::size_t i = 0; i <= kRouteLimit; ++i)
    holds.hold("https://h.example/" + std::to_string(i));
  EXPECT_FALSE(holds.take("https://h.example/0"));
  EXPECT_TRUE(holds.take("https://h.example/1"));
  // The newest hold survives the eviction.
  EXPECT_TRUE(holds.take("https://h.example/" + std::to_string(kRouteLimit)));
}

TEST(RouteHolds, request_kind_follows_the_fetch_metadata_and_doubt_makes_a_frame) {
  using Text = std::optional<std::string_view>;
  struct Row {
    Text mode;
    Text destination;
    RequestKind kind;
  };
  // A navigation to "document" is the top document's. Any other destination of a navigation, or
  // none, is a frame's. No metadata at all also makes a frame. Any other mode is not a navigation,
  // even when its destination is document.
  const Row rows[] = {
      {"navigate", "document", RequestKind::TopDocument},
      {"navigate", "iframe", RequestKind::Frame},
      {"navigate", "frame", RequestKind::Frame},
      {"navigate", "object", RequestKind::Frame},
      {"navigate", std::nullopt, RequestKind::Frame},
      {std::nullopt, std::nullopt, RequestKind::Frame},  // no fetch metadata: plain http
      {"cors", "empty", RequestKind::NotNavigation},
      {"no-cors", "image", RequestKind::NotNavigation},
      {"no-cors", "document", RequestKind::NotNavigation},
  };
  for (const Row& row : rows) {
    // value_or("-") prints a missing header as a dash, so a failure can still be traced to its
    // row.
    EXPECT_EQ(request_kind(row.mode, row.destination), row.kind)
        << row.mode.value_or("-") << " " << row.destination.value_or("-");
  }
}

TEST(RouteHolds, own_scheme_request_is_the_top_documents_when_the_page_loads_that_address) {
  // An equal address makes the top document; the page's own address differing from the request's
  // makes a frame.
  EXPECT_EQ(app_request_kind("app://localhost/next.html", "app://localhost/next.html"),
            RequestKind::TopDocument);
  EXPECT_EQ(app_request_kind("app://localhost/index.html", "app://localhost/next.html"),
            RequestKind::Frame);
}

}  // namespace
}  // namespace fw::gtk::web_process
