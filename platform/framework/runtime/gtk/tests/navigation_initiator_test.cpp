// Whose document started a navigation of the top document, told from its request's Referer and
// Sec-Fetch-Site.

#include "platform/framework/runtime/gtk/navigation_initiator.h"

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace fw::gtk {
namespace {

constexpr std::string_view kTop = "https://h.example/page?x=1";

TEST(NavigationInitiator, page_itself_only_when_the_request_names_its_origin_or_no_document) {
  struct Row {
    const char* name;
    std::string_view target;
    std::optional<std::string_view> referrer;
    std::optional<std::string_view> fetch_site;
    bool own;
  };
  // Read from the rows: a referrer counts as the page's own only when its scheme, host and port
  // all equal the top document's, whatever the target or Sec-Fetch-Site. A referrer that is absent
  // or empty counts as none, and then Sec-Fetch-Site decides. "same-origin" counts only when the
  // target shares the top document's origin, "none" always counts, and a missing header never
  // does.
  const Row rows[] = {
      {"top_document_itself", "https://h.example/p?app_window=1", "https://h.example/page?x=1",
       "same-origin", true},
      {"same_origin_frame", "https://h.example/p", "https://h.example/frame.html", "same-origin",
       true},
      {"top_document_to_another_site_sends_its_origin", "https://other.example/p",
       "https://h.example/", "cross-site", true},
      {"frame_of_another_site", "https://h.example/p?app_window=1", "https://ads.example/frame",
       "cross-site", false},
      {"frame_of_the_same_site_on_another_host", "https://h.example/p", "https://ads.h.example/",
       "same-site", false},
      {"frame_on_another_port", "https://h.example/p", "https://h.example:8443/", "same-site",
       false},
      {"frame_under_another_scheme", "https://h.example/p", "http://h.example/", "cross-site",
       false},
      {"opaque_referrer", "https://h.example/p", "about:blank", "cross-site", false},
      {"no_referrer_but_the_top_documents_origin", "https://h.example/p", std::nullopt,
       "same-origin", true},
      {"empty_referrer_is_none", "https://h.example/p", "", "same-origin", true},
      {"no_referrer_initiator_of_another_origin", "https://h.example/p", std::nullopt, "cross-site",
       false},
      {"no_referrer_initiator_of_the_targets_other_origin", "https://other.example/p", std::nullopt,
       "same-origin", false},
      {"no_document_the_program_loads_it", "https://h.example/p", std::nullopt, "none", true},
      {"nothing_told", "https://h.example/p", std::nullopt, std::nullopt, false},
  };
  // Each failure prints the row's name, so the case that broke can be told apart.
  for (const Row& row : rows) {
    EXPECT_EQ(started_by_the_page_itself(kTop, row.target, row.referrer, row.fetch_site), row.own)
        << row.name;
  }
}

// A top document whose origin is opaque (about:blank, data:) matches no referrer and no
// same-origin request. Even an identical about:blank referrer gives false.
TEST(NavigationInitiator, top_document_of_an_opaque_origin_owns_nothing) {
  EXPECT_FALSE(started_by_the_page_itself("about:blank", "https://h.example/p", "about:blank",
                                          "cross-site"));
  EXPECT_FALSE(started_by_the_page_itself("data:text/html,x", "https://h.example/p", std::nullopt,
                                          "same-origin"));
}

}  // namespace
}  // namespace fw::gtk
