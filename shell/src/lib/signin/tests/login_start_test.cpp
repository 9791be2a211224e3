// Recognising the sign-in start page of an instance's own site.

#include <vector>

#include <gtest/gtest.h>

#include "shell/src/lib/signin/login_handoff.h"
#include "shell/src/lib/signin/tests/signin_app.h"

namespace brindlemoor {
namespace {

using test_support::parse_url;

// The rows pin down the rule. The path must match exactly after the parser resolves "..", with no
// case folding or percent-decoding. No query key may be exactly "link", with or without a value.
// The fragment does not count. The host is compared as parsed. The scheme and effective port must
// match the instance's, so ":443" written out equals no port. User and password are ignored.
TEST(LoginStartTest, only_the_start_page_of_the_instance_host_and_port_without_link_is_a_start) {
  struct Row {
    const char* name;
    const char* instance;
    const char* target;
    bool expected;
  };
  const std::vector<Row> rows = {
      {"start_page_with_query", "https://h", "https://h/api/auth/google/start.php?redirect=x",
       true},
      {"start_page_without_query", "https://h/", "https://h/api/auth/google/start.php", true},
      // The path.
      {"path_in_other_case", "https://h", "https://h/API/auth/google/start.php", false},
      {"path_with_trailing_slash", "https://h", "https://h/api/auth/google/start.php/", false},
      {"path_percent_encoded", "https://h", "https://h/api/auth/google/start%2Ephp", false},
      {"path_normalised_by_the_parser", "https://h", "https://h/api/x/../auth/google/start.php",
       true},
      // The "link" pair.
      {"link_pair", "https://h", "https://h/api/auth/google/start.php?link=1", false},
      {"link_without_value", "https://h", "https://h/api/auth/google/start.php?a=1&link", false},
      {"link_percent_encoded", "https://h", "https://h/api/auth/google/start.php?x=2&l%69nk=1",
       false},
      {"link_in_other_case", "https://h", "https://h/api/auth/google/start.php?Link=1", true},
      {"link_only_in_the_fragment", "https://h", "https://h/api/auth/google/start.php#link=1",
       true},
      // The host.
      {"other_host", "https://h", "https://other/api/auth/google/start.php", false},
      {"instance_host_in_capitals", "https://H", "https://h/api/auth/google/start.php", true},
      // The scheme and the stored ports.
      {"plain_scheme_on_secure_instance", "https://h", "http://h/api/auth/google/start.php", false},
      {"secure_scheme_on_plain_instance", "http://127.0.0.1:8080",
       "https://127.0.0.1:8080/api/auth/google/start.php", false},
      {"plain_instance_on_the_loopback", "http://127.0.0.1:8080",
       "http://127.0.0.1:8080/api/auth/google/start.php", true},
      {"default_port_written_out", "https://h", "https://h:443/api/auth/google/start.php", true},
      {"other_port", "https://h", "https://h:8443/api/auth/google/start.php", false},
      {"same_other_port", "https://h:8443", "https://h:8443/api/auth/google/start.php", true},
      {"port_443_under_the_plain_scheme", "https://h", "http://h:443/api/auth/google/start.php",
       false},
      {"user_and_password_not_compared", "https://h", "https://u:p@h/api/auth/google/start.php",
       true},
  };
  // Both addresses go through parse_url, so a row whose text does not parse adds a failure of its
  // own besides the comparison.
  for (const Row& row : rows) {
    EXPECT_EQ(is_login_start(parse_url(row.instance), parse_url(row.target)), row.expected)
        << row.name;
  }
}

}  // namespace
}  // namespace brindlemoor
