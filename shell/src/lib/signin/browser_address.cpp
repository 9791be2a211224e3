// The sign-in start address as the browser gets it.

#include "shell/src/lib/signin/browser_address.h"

#include <string>

namespace brindlemoor {

url::Url browser_address(const url::Url& target, std::uint16_t port, std::string_view nonce) {
  url::QueryPairWriter writer = url::edit_query_pairs(target);
  url::append_query_pair(writer, "app_port", std::to_string(port));
  url::append_query_pair(writer, "app_nonce", nonce);
  return std::move(writer).finish();
}

}  // namespace brindlemoor
