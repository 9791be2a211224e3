// The origin a hand-off keeps, and the magic link built on it.

#include "shell/src/lib/signin/magic_link.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/signin/tests/signin_app.h"

namespace brindlemoor {
namespace {

using test_support::parse_url;

// The rows show the start address reduced to scheme, host and port: default ports 443 and 80 are
// dropped, and user, password, path, query and fragment are left out. A file address gives the
// opaque origin "null". In the international row the literal is split so that the hex escape ends
// before "cher".
TEST(MagicLinkTest, origin_is_the_ascii_serialisation_of_the_start_address) {
  struct Row {
    const char* name;
    const char* address;
    const char* origin;
  };
  const std::vector<Row> rows = {
      {"https_without_port", "https://h/api/auth/google/start.php?x=1#f", "https://h"},
      {"https_default_port_dropped", "https://h:443/api/auth/google/start.php", "https://h"},
      {"https_other_port_kept", "https://h:8443/api/auth/google/start.php", "https://h:8443"},
      {"http_target", "http://h/api/auth/google/start.php", "http://h"},
      {"http_default_port_dropped", "http://h:80/api/auth/google/start.php", "http://h"},
      {"loopback_with_port", "http://127.0.0.1:8080/api/auth/google/start.php",
       "http://127.0.0.1:8080"},
      {"user_and_password_left_out", "https://u:p@h/api/auth/google/start.php", "https://h"},
      {"international_domain_in_ascii",
       "https://B\xc3\xbc"
       "cher.example/",
       "https://xn--bcher-kva.example"},
      {"opaque_origin", "file:///api/auth/google/start.php", "null"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(handoff_origin(parse_url(row.address)), row.origin) << row.name;
  }
}

// magic_link appends "/magic.php?token=" plus the token and "&app=1" to the origin; the opaque
// origin "null" gives no link at all.
TEST(MagicLinkTest, magic_link_carries_the_token_on_the_origin) {
  const std::string token(64, 'a');
  struct Row {
    const char* name;
    const char* origin;
    std::optional<std::string> link;
  };
  const std::vector<Row> rows = {
      {"https", "https://h", "https://h/magic.php?token=" + token + "&app=1"},
      {"other_port", "https://h:8443", "https://h:8443/magic.php?token=" + token + "&app=1"},
      {"http", "http://h", "http://h/magic.php?token=" + token + "&app=1"},
      {"opaque_origin_gives_none", "null", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::optional<url::Url> link = magic_link(row.origin, token);
    // Both sides are compared as optional strings, so "no link" must match std::nullopt exactly.
    EXPECT_EQ(link ? std::optional<std::string>(link->href()) : std::nullopt, row.link) << row.name;
  }
}

}  // namespace
}  // namespace brindlemoor
