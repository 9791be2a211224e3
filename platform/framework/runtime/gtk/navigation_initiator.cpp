#include "platform/framework/runtime/gtk/navigation_initiator.h"

#include "platform/url/url.h"

namespace fw::gtk {
namespace {

// The origin of an address; an opaque one for an address that does not parse.
url::Origin origin_of(std::string_view address) {
  auto parsed = url::url_parse(address);
  return parsed ? url::url_origin(*parsed) : url::Origin{};
}

// Two origins are the same only as tuples: an opaque origin is nobody's but its own document's.
bool same_origin(const url::Origin& a, const url::Origin& b) { return !a.opaque && a == b; }

}  // namespace

bool started_by_the_page_itself(std::string_view top_address, std::string_view target,
                                std::optional<std::string_view> referrer,
                                std::optional<std::string_view> fetch_site) {
  const url::Origin top = origin_of(top_address);
  // 1. A referrer names the document that started the navigation, or at least its origin.
  if (referrer && !referrer->empty()) return same_origin(origin_of(*referrer), top);
  // 2. No document started it: the program itself loads the address.
  if (fetch_site == "none") return true;
  // 3. Without a referrer (a referrer policy that sends none), the initiator is the page's own
  //    when it has the target's origin and the target has the top document's.
  if (fetch_site == "same-origin") return same_origin(origin_of(target), top);
  // 4. Nothing tells: not the page's own.
  return false;
}

}  // namespace fw::gtk
