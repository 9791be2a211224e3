/*
 * Checks how the update request address is built from a configured endpoint: the placeholders
 * {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} are filled in wherever they stand,
 * in host, path or query. Each row parses the endpoint, fills it for a version and target and
 * compares the whole href. The version text is percent-encoded before it goes in, and an address
 * that fails to parse once filled comes back as an error.
 */
#include "platform/updater/request_address.h"

#include <string>

#include <gtest/gtest.h>

namespace updater {
namespace {

// Dereferenced unchecked, so every version text given here must parse.
semver::Version version(const char* text) { return *semver::parse_version(text); }

TEST(RequestAddress, placeholders_are_filled_in_path_and_query) {
  const UpdateTarget linux_build{"linux", "x86_64", std::nullopt};
  struct Row {
    const char* name;
    const char* endpoint;
    const char* current;
    UpdateTarget target;
    const char* expected;
  };
  // linux_build has no installer kind, so {{bundle_type}} becomes "unknown". Every occurrence of a
  // placeholder is replaced, not just the first. An unknown placeholder stays as written, its
  // braces percent-encoded by the URL as %7B%7Bchannel%7D%7D, and the "+" of build metadata
  // becomes %2B in path and query alike.
  const Row rows[] = {
      {"no_placeholder", "https://brindlemoor.de/download/latest.json", "0.4.4", linux_build,
       "https://brindlemoor.de/download/latest.json"},
      {"version_in_path_target_in_query",
       "https://e.test/{{current_version}}/latest.json?t={{target}}", "0.4.4", linux_build,
       "https://e.test/0.4.4/latest.json?t=linux"},
      {"all_four_in_path", "https://e.test/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}",
       "0.4.4", linux_build, "https://e.test/linux/x86_64/unknown/0.4.4"},
      {"all_four_in_query",
       "https://e.test/u?v={{current_version}}&t={{target}}&a={{arch}}&b={{bundle_type}}", "0.4.4",
       linux_build, "https://e.test/u?v=0.4.4&t=linux&a=x86_64&b=unknown"},
      {"every_occurrence", "https://e.test/{{arch}}/{{arch}}?a={{arch}}&b={{arch}}", "0.4.4",
       linux_build, "https://e.test/x86_64/x86_64?a=x86_64&b=x86_64"},
      {"build_metadata_plus_encoded_in_path", "https://e.test/{{current_version}}", "0.4.4+build.7",
       linux_build, "https://e.test/0.4.4%2Bbuild.7"},
      {"build_metadata_plus_encoded_in_query", "https://e.test/u?v={{current_version}}",
       "1.0.0-rc.1+b", linux_build, "https://e.test/u?v=1.0.0-rc.1%2Bb"},
      {"known_installer_kind", "https://e.test/{{bundle_type}}", "0.4.4",
       UpdateTarget{"windows", "x86_64", InstallerKind::Nsis}, "https://e.test/nsis"},
      {"placeholder_in_host", "https://{{target}}.e.test/", "0.4.4", linux_build,
       "https://linux.e.test/"},
      {"unknown_placeholder_kept", "https://e.test/{{channel}}", "0.4.4", linux_build,
       "https://e.test/%7B%7Bchannel%7D%7D"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto endpoint = url::url_parse(row.endpoint);
    ASSERT_TRUE(endpoint);
    const auto address = update_request_address(*endpoint, version(row.current), row.target);
    ASSERT_TRUE(address) << address.error().text;
    EXPECT_EQ(address->href(), row.expected);
  }
}

TEST(RequestAddress, an_address_that_no_longer_parses_is_the_url_error) {
  // Braces may stand in a host; a blank may not.
  const auto endpoint = url::url_parse("https://{{arch}}.e.test/");
  ASSERT_TRUE(endpoint);
  const UpdateTarget target{"linux", "x86 64", std::nullopt};
  const auto address = update_request_address(*endpoint, version("0.4.4"), target);
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error().text, "invalid URL");
}

TEST(RequestAddress, version_encoding_takes_controls_plus_and_non_ascii) {
  EXPECT_EQ(percent_encode_version("0.4.4+b"), "0.4.4%2Bb");
  // The explicit length of 6 keeps every byte. 0x01, 0x1F and 0x7F become %01, %1F and %7F, while
  // the space is left as is.
  EXPECT_EQ(percent_encode_version(std::string("a\x01\x1f\x7f b", 6)), "a%01%1F%7F b");
  // Each byte of a multi-byte UTF-8 character is encoded on its own, with upper-case hex.
  EXPECT_EQ(percent_encode_version("\xc3\xa4"), "%C3%A4");
  EXPECT_EQ(percent_encode_version("1.0.0-rc.1"), "1.0.0-rc.1");
}

}  // namespace
}  // namespace updater
