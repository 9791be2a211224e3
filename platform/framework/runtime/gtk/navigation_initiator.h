#pragma once

// Whose document started a navigation of a page's top document, as far as its request tells: the
// page's own (its top document, or a frame of the same origin, which the page's scripts reach as
// they reach their own) or a frame of another origin. The engine lets a third party's frame send
// the top document to any address of the top document's site, so that alone must not make it the
// page's own navigation.
//
// Threading: a pure function; any thread.

#include <optional>
#include <string_view>

namespace fw::gtk {

// Whether a document of the top document's origin (or no document at all: the program) started
// the navigation of the top document at `top_address` to `target`. `referrer` is the request's
// Referer, which the engine writes from the initiating document's address (all of it, or its
// origin, as that document's referrer policy says) and no page script can choose; `fetch_site` is
// its Sec-Fetch-Site, the engine's word on how the initiator's origin relates to the target's.
// Either is absent when the request carries none.
bool started_by_the_page_itself(std::string_view top_address, std::string_view target,
                                std::optional<std::string_view> referrer,
                                std::optional<std::string_view> fetch_site);

}  // namespace fw::gtk
