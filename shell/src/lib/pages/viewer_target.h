#pragma once

// The viewer marker: the query pair "app_window" = "1" that the link-click script adds to an
// address meant for a viewer window, and the address with it taken out again.
//
// Pure functions of their arguments; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/url/url.h"

namespace brindlemoor {

inline constexpr std::string_view kViewerMarkerKey = "app_window";
inline constexpr std::string_view kViewerMarkerValue = "1";

// Nothing when no query pair is the marker (decoded key and value compared byte for byte);
// otherwise the address without any "app_window" pair, the other pairs written again in the
// canonical form-urlencoded form, and without "?" when none is left. Fragment and everything
// else stay.
[[nodiscard]] std::optional<url::Url> viewer_target(const url::Url& address);

// The reader's next pair whose decoded key is not "app_window", as owned decoded texts; nothing
// when the reader is exhausted.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> next_kept_query_pair(
    url::QueryPairReader& reader);

}  // namespace brindlemoor
