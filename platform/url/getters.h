#pragma once

// The URL API's getters (URL Standard, section 6.1): each component as the text that the
// "protocol", "host", "hostname", "port", "pathname", "search" and "hash" attributes return.
// The other components are Url's accessors (username(), password(), href()).
//
// Pure functions; any thread. They never fail.

#include <string>

#include "platform/url/url.h"

namespace url {

// The scheme followed by ":".
std::string url_protocol(const Url& url);
// The host with ":" and the port when there is one; "" without a host.
std::string url_host(const Url& url);
// The serialised host; "" without a host.
std::string url_hostname(const Url& url);
// The port in decimal; "" when none is stored.
std::string url_port_text(const Url& url);
// The serialised path.
std::string url_pathname(const Url& url);
// "?" and the query; "" when the query is absent or empty.
std::string url_search(const Url& url);
// "#" and the fragment; "" when the fragment is absent or empty.
std::string url_hash(const Url& url);

}  // namespace url
