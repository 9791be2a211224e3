#pragma once

// The basic URL parser (URL Standard, section 4.4) without state override: the input as bytes,
// an optional base record, a URL record or nothing for failure.
//
// Pure function of its arguments; any thread. Any byte string is accepted: invalid UTF-8 is read
// as U+FFFD, as the standard's decoding of the input would.

#include <optional>
#include <string_view>

#include "platform/url/src/url_record.h"

namespace url::detail {

std::optional<UrlRecord> basic_url_parse(std::string_view input, const UrlRecord* base);

}  // namespace url::detail
