#pragma once

// The URL serializer (URL Standard, section 4.5) and its inverse over our representation: turns a
// record into a Url with the places of its components, and a Url back into a record.
//
// Pure functions; any thread.

#include "platform/url/src/url_record.h"
#include "platform/url/url.h"

namespace url {

class UrlBuilder {
 public:
  static Url build(const detail::UrlRecord& record);
  static detail::UrlRecord record(const Url& url);
};

}  // namespace url
