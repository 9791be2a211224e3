/*
 * Checks the address rules through tables of named rows. normalize_address turns typed text into a
 * URL or one of four message texts, and same_site compares two parsed URLs. add_instance_to_store
 * checks an address, refuses duplicates and appends a new instance that becomes the active one.
 * Every assertion prints the row's name, so a failing row can be found. Refused additions must
 * leave the store equal to its starting copy. Accepted ones must append one instance with a
 * freshly drawn id.
 */
#include "shell/src/lib/instances/address_rules.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brindlemoor {
namespace {

// The message constants become std::string so that a row's expected field can hold either an href
// or a message and be checked with a single EXPECT_EQ.
const std::string kEmpty(kMessageAddressEmpty);
const std::string kUnreadable(kMessageAddressUnreadable);
const std::string kNotHttps(kMessageAddressNotHttps);
const std::string kDuplicate(kMessageAddressDuplicate);

// Pins the exact wording shown to the user; the table tests compare only against the constants, so
// a changed text is caught here alone.
TEST(Address, messages_are_the_users_german_texts) {
  EXPECT_EQ(kEmpty, "Bitte eine Adresse eingeben.");
  EXPECT_EQ(kUnreadable, "Die Adresse ist nicht lesbar.");
  EXPECT_EQ(kNotHttps, "Bitte eine Adresse mit https:// angeben.");
  EXPECT_EQ(kDuplicate, "Diese Adresse gibt es schon in der Leiste.");
}

// expected holds the href when accepted is true and the message otherwise; accepted is asserted
// first so a mismatch says on which side the result landed.
struct NormalizeCase {
  const char* name;
  std::string input;
  std::string expected;  // the href, or the message
  bool accepted;
};

TEST(Address, normalize_address_table) {
  const std::vector<NormalizeCase> cases = {
      {"empty", "", kEmpty, false},
      {"spaces_tabs_line_breaks", " \t\r\n ", kEmpty, false},
      {"unicode_spaces", "\u3000\u00a0\u2029", kEmpty, false},
      {"bare_host_gets_https_and_slash", "example.org", "https://example.org/", true},
      {"with_https_same_result", "https://example.org", "https://example.org/", true},
      {"upper_case_same_result", "HTTPS://EXAMPLE.ORG", "https://example.org/", true},
      {"surrounding_white_space_trimmed", " \u3000example.org/a?b=c#d\n",
       "https://example.org/a?b=c#d", true},
      {"default_port_dropped", "https://example.org:443/x", "https://example.org/x", true},
      {"other_port_kept", "example.org:8443", "https://example.org:8443/", true},
      {"international_domain",
       "https://b\xC3\xBC"
       "cher.example",
       "https://xn--bcher-kva.example/", true},
      {"byte_order_mark_left_to_the_parser_host",
       "\xEF\xBB\xBF"
       "example.org",
       "https://example.org/", true},
      {"byte_order_mark_before_scheme_unreadable", "\xEF\xBB\xBFhttps://example.org", kUnreadable,
       false},
      {"scheme_separator_in_query_means_no_prefix", "example.org/?next=https://x.example",
       kUnreadable, false},
      {"scheme_separator_alone", "://", kUnreadable, false},
      {"https_without_host", "https://", kUnreadable, false},
      {"space_in_host", "exa mple.org", kUnreadable, false},
      {"http_localhost", "http://localhost", "http://localhost/", true},
      {"http_localhost_any_port", "http://localhost:3000/app", "http://localhost:3000/app", true},
      {"http_localhost_upper_case", "HTTP://LOCALHOST:80", "http://localhost/", true},
      {"http_loopback_ipv4", "http://127.0.0.1:8080", "http://127.0.0.1:8080/", true},
      {"http_loopback_ipv4_other_spelling", "http://0x7f.0.0.1/", "http://127.0.0.1/", true},
      {"http_localhost_final_dot", "http://localhost./", kNotHttps, false},
      {"http_ipv6_loopback", "http://[::1]/", kNotHttps, false},
      {"http_other_loopback_address", "http://127.0.0.2/", kNotHttps, false},
      {"http_other_host", "http://example.org", kNotHttps, false},
      {"ftp", "ftp://example.org", kNotHttps, false},
      {"non_special_scheme_with_host", "foo://example.org", kNotHttps, false},
  };
  for (const auto& c : cases) {
    base::Result<url::Url, std::string> result = normalize_address(c.input);
    // An ASSERT in the loop ends the whole test at the first wrong accept or reject, so later rows
    // are not run; the streamed text shows whichever of href or message the result carries.
    ASSERT_EQ(result.has_value(), c.accepted)
        << c.name << ": " << (result ? result->href() : result.error());
    EXPECT_EQ(result ? result->href() : result.error(), c.expected) << c.name;
  }
}

// same is expected in both argument orders, since the loop checks each pair twice.
struct SiteCase {
  const char* name;
  std::string a;
  std::string b;
  bool same;
};

// A test URL that does not parse is recorded as a failure, but the test goes on with a
// default-constructed Url rather than stopping.
url::Url parse(const std::string& text) {
  base::Result<url::Url, url::ParseError> parsed = url::url_parse(text);
  if (!parsed) ADD_FAILURE() << "test URL does not parse: " << text;
  return parsed.value_or(url::Url{});
}

TEST(Address, same_site_table) {
  const std::vector<SiteCase> cases = {
      {"same_host_other_paths", "https://example.org/a?x", "https://example.org/b#y", true},
      {"http_and_https_same_host_and_port", "http://localhost:8443/", "https://localhost:8443/",
       true},
      {"default_port_and_explicit_443", "https://example.org/", "https://example.org:443/", true},
      {"two_explicit_ports", "https://example.org:8443/", "https://example.org:9443/", false},
      {"http_and_https_default_ports", "http://localhost/", "https://localhost/", false},
      {"other_host", "https://a.example/", "https://b.example/", false},
      {"subdomain_is_other_host", "https://www.example.org/", "https://example.org/", false},
      {"user_and_password_ignored", "https://u:p@example.org/", "https://example.org/", true},
      {"both_without_host_and_port", "mailto:a@example.org", "mailto:b@example.org", true},
      {"one_without_host", "mailto:a@example.org", "https://example.org/", false},
  };
  for (const auto& c : cases) {
    const url::Url a = parse(c.a);
    const url::Url b = parse(c.b);
    EXPECT_EQ(same_site(a, b), c.same) << c.name;
    // Swapping the arguments catches a comparison that treats its two sides differently.
    EXPECT_EQ(same_site(b, a), c.same) << c.name << " (swapped)";
  }
}

// Starting store of two instances with "a" active; the second has an http localhost address on
// port 8080, which lets a row show that https on that port is a duplicate.
const Store kTwo{
    {{"a", "Alpha", "https://alpha.example/"}, {"b", "Beta", "http://localhost:8080/"}}, "a"};

// Each row names its starting store, the typed address and the expected message; the name passed
// is always "Name", as only the address decides a refusal.
struct RefusedAddCase {
  const char* name;
  Store store;
  std::string address;
  std::string message;
};

TEST(Address, refused_address_leaves_store_unchanged) {
  const Store with_unusable{{{"x", "X", "not an address at all"}}, "x"};
  const std::vector<RefusedAddCase> cases = {
      {"empty", kTwo, "  ", kEmpty},
      {"unreadable", kTwo, "://", kUnreadable},
      {"not_https", kTwo, "http://example.org", kNotHttps},
      {"same_host_other_path", kTwo, "alpha.example/other", kDuplicate},
      {"same_host_upper_case", kTwo, "ALPHA.EXAMPLE", kDuplicate},
      {"https_on_an_http_instance_port", kTwo, "https://localhost:8080/x", kDuplicate},
      {"explicit_default_port", kTwo, "https://alpha.example:443", kDuplicate},
      {"address_message_wins_over_duplicate", kTwo, "http://alpha.example/", kNotHttps},
      {"unusable_first_instance_skipped_for_later_match",
       {{{"x", "X", "ftp://alpha.example/"}, {"a", "Alpha", "https://alpha.example/"}}, "x"},
       "alpha.example",
       kDuplicate},
      {"refused_on_empty_store", Store{}, "ftp://x.example", kNotHttps},
      {"empty_on_store_with_unusable_address", with_unusable, "", kEmpty},
  };
  for (const auto& c : cases) {
    // A fresh copy per row, so comparing it with c.store afterwards shows a refusal left the store
    // untouched.
    Store store = c.store;
    base::Result<Instance, std::string> added = add_instance_to_store(store, "Name", c.address);
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error(), c.message) << c.name;
    EXPECT_EQ(store, c.store) << c.name;
  }
}

// name_given is what the user typed; expected_name is the stored name after trimming, cutting or
// taking the host.
struct AddedCase {
  const char* name;
  std::string name_given;
  std::string address;
  std::string expected_name;
  std::string expected_address;
};

TEST(Address, added_instance_table) {
  // ae is two bytes and smile four bytes of UTF-8; strings of 61 of them must be cut to 60, which
  // shows the limit counts characters, not bytes or UTF-16 units.
  const std::string ae = "\xC3\xA4";
  const std::string smile = "\xF0\x9F\x98\x80";
  std::string ae61, ae60, smile61, smile60;
  for (int i = 0; i < 61; ++i) ae61 += ae, smile61 += smile;
  for (int i = 0; i < 60; ++i) ae60 += ae, smile60 += smile;
  // long_host is 63 + 1 + 63 + 8 = 135 characters, well past 60, so the derived_name_never_cut row
  // shows the limit applies only to a typed name.
  const std::string long_label(63, 'h');
  const std::string long_host = long_label + "." + long_label + ".example";

  const std::vector<AddedCase> cases = {
      {"name_trimmed", " \tMein Wiki\u3000\n", "wiki.example", "Mein Wiki",
       "https://wiki.example/"},
      {"name_of_white_space_counts_as_empty", " \u2003 ", "wiki.example", "wiki.example",
       "https://wiki.example/"},
      {"empty_name_takes_host", "", "https://Wiki.Example:8443/a", "wiki.example",
       "https://wiki.example:8443/a"},
      {"name_cut_to_60_characters", ae61, "wiki.example", ae60, "https://wiki.example/"},
      {"character_outside_bmp_counts_as_one", smile61, "wiki.example", smile60,
       "https://wiki.example/"},
      {"cut_is_not_trimmed_again", std::string(59, 'a') + " b", "wiki.example",
       std::string(59, 'a') + " ", "https://wiki.example/"},
      {"name_of_exactly_60_kept", std::string(60, 'n'), "wiki.example", std::string(60, 'n'),
       "https://wiki.example/"},
      {"leading_www_removed", "", "www.example.org", "example.org", "https://www.example.org/"},
      {"every_leading_www_removed", "", "WWW.www.example.org", "example.org",
       "https://www.www.example.org/"},
      {"inner_www_kept", "", "shop.www.example.org", "shop.www.example.org",
       "https://shop.www.example.org/"},
      {"host_of_only_www_gives_empty_name", "", "www.www.", "", "https://www.www./"},
      {"derived_name_never_cut", "", long_host, long_host, "https://" + long_host + "/"},
      {"ipv4_host_as_name", "", "http://127.0.0.1:9000", "127.0.0.1", "http://127.0.0.1:9000/"},
      {"address_line_break_trimmed", "", "example.org\r\n", "example.org", "https://example.org/"},
  };
  for (const auto& c : cases) {
    Store store = kTwo;
    base::Result<Instance, std::string> added =
        add_instance_to_store(store, c.name_given, c.address);
    ASSERT_TRUE(added.has_value()) << c.name << ": " << added.error();
    EXPECT_EQ(added->name, c.expected_name) << c.name;
    EXPECT_EQ(added->address, c.expected_address) << c.name;
    // The id is "i" followed by eight lowercase hexadecimal digits.
    EXPECT_TRUE(std::regex_match(added->id, std::regex("i[0-9a-f]{8}")))
        << c.name << ": " << added->id;
    // The new instance is appended last and made active, and the two instances of kTwo stay as
    // they were.
    ASSERT_EQ(store.instances.size(), 3u) << c.name;
    EXPECT_EQ(store.instances.back(), *added) << c.name;
    EXPECT_EQ(store.active, added->id) << c.name;
    EXPECT_EQ(store.instances[0], kTwo.instances[0]) << c.name;
    EXPECT_EQ(store.instances[1], kTwo.instances[1]) << c.name;
  }
}

// Neither the http address for the same host nor the empty address stops the addition; the new
// https instance is appended and becomes active.
TEST(Address, unusable_stored_address_never_blocks_a_new_one) {
  Store store{{{"x", "X", "http://alpha.example/"}, {"y", "Y", ""}}, "y"};
  base::Result<Instance, std::string> added = add_instance_to_store(store, "", "alpha.example");
  ASSERT_TRUE(added.has_value()) << added.error();
  EXPECT_EQ(store.instances.size(), 3u);
  EXPECT_EQ(store.active, added->id);
}

// Fifty different hosts go into one store, so no addition is refused as a duplicate; the set holds
// fewer than 50 ids only if an id repeated.
TEST(Address, ids_are_drawn_anew_for_every_instance) {
  Store store;
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) {
    base::Result<Instance, std::string> added =
        add_instance_to_store(store, "", "site" + std::to_string(i) + ".example");
    ASSERT_TRUE(added.has_value()) << i << ": " << added.error();
    ids.insert(added->id);
  }
  // 50 draws of 32 bits repeat with a chance of about 3 in 10 million.
  EXPECT_EQ(ids.size(), 50u);
}

}  // namespace
}  // namespace brindlemoor
