// Recognising the sign-in start page of an instance's own site.

#include <string>

#include "shell/src/lib/signin/login_handoff.h"

namespace brindlemoor {

bool is_login_start(const url::Url& instance, const url::Url& target) {
  // 1. The start page itself, byte for byte: another case or a trailing "/" is another page.
  if (url::url_path(target) != "/api/auth/google/start.php") return false;
  // 2. A "link" pair, whatever its value, asks to link an account inside the view.
  url::QueryPairReader pairs = url::read_query_pairs(url::url_query(target).value_or(""));
  while (auto pair = pairs.next()) {
    if (pair->first == "link") return false;
  }
  // 3. The instance's own scheme.
  // NOTE: a start over another scheme (plain http on an https instance) would hand the nonce and
  // the listener's port to the browser, and the magic link back, in clear text: it is a plain
  // navigation.
  if (instance.scheme() != target.scheme()) return false;
  // 4. The instance's own host; two absent hosts are equal.
  if (url::url_host_text(instance) != url::url_host_text(target)) return false;
  // 5. The stored ports, without filling in a default (the parser drops the scheme's own).
  return instance.port() == target.port();
}

}  // namespace brindlemoor
