#pragma once

// The eleven fields that the web-platform-tests URL data compares, as a JSON object in that order.

#include <nlohmann/json.hpp>

#include "platform/url/url.h"

namespace url::testing {

inline constexpr const char* kUrlFieldNames[] = {"href",     "origin", "protocol", "username",
                                                 "password", "host",   "hostname", "port",
                                                 "pathname", "search", "hash"};

// href, origin (ASCII serialisation), protocol, username, password, host, hostname, port,
// pathname, search and hash of `url`.
nlohmann::ordered_json url_fields(const Url& url);

}  // namespace url::testing
