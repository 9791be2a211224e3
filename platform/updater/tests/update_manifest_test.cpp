/*
 * Checks read_update_manifest against JSON built in place with nlohmann initializer lists: one
 * full manifest read field by field, a table of accepted shapes compared by their printed version,
 * and a table of refusals compared by their exact error text. Each row runs under SCOPED_TRACE
 * with its name, so a failing row is named in the output. The refusal texts pin both the wording
 * and the order in which the reader checks keys, so a change to either in the reader needs these
 * rows changed with it.
 */
#include "platform/updater/update_manifest.h"

#include <string>

#include <gtest/gtest.h>

namespace updater {
namespace {

using nlohmann::json;

// A minimal valid platform entry, reused wherever a test needs one good entry beside the one under
// test.
const json kEntry = {{"url", "https://e.test/pkg"}, {"signature", "sig"}};

TEST(UpdateManifest, a_manifest_with_platforms_is_read_whole) {
  // The "unknown" key shows that keys the reader does not know are ignored rather than refused.
  // The leading "v" of the version must be stripped.
  const json manifest = {
      {"version", "v0.4.5"},
      {"notes", "Neu: Schnellere Ansicht"},
      {"pub_date", "2024-05-01T12:00:00Z"},
      {"platforms",
       {{"linux-x86_64", {{"url", "https://brindlemoor.de/d/x?v=1"}, {"signature", "c2ln"}}},
        {"darwin-aarch64", kEntry}}},
      {"unknown", {1, 2, 3}},
  };
  const auto read = read_update_manifest(manifest);
  // ASSERT ends the test here on a refusal, so the dereferences below never touch an empty result;
  // the streamed error text says why it was refused.
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->version.to_string(), "0.4.5");
  EXPECT_EQ(read->notes, "Neu: Schnellere Ansicht");
  ASSERT_TRUE(read->pub_date);
  EXPECT_EQ(read->pub_date->year, 2024);
  ASSERT_TRUE(read->platforms);
  ASSERT_EQ(read->platforms->size(), 2u);
  EXPECT_EQ(read->platforms->at("linux-x86_64").url.href(), "https://brindlemoor.de/d/x?v=1");
  EXPECT_EQ(read->platforms->at("linux-x86_64").signature, "c2ln");
  // When platforms are given, the result has no top-level url or signature, because the manifest
  // gave none.
  EXPECT_FALSE(read->url);
  EXPECT_FALSE(read->signature);
}

TEST(UpdateManifest, accepted_forms_are_read) {
  struct Row {
    const char* name;
    json manifest;
    const char* version;
  };
  // Each row's version is the expected to_string() of the parsed version. Every leading 'v' is
  // stripped while pre-release and build parts stay. Null counts as absent for optional keys. An
  // empty platforms object is enough to waive the top-level url and signature.
  const Row rows[] = {
      {"version_under_name",
       {{"name", "0.4.5"}, {"url", "https://e.test/"}, {"signature", "s"}},
       "0.4.5"},
      {"many_leading_v",
       {{"version", "vvv1.2.3-rc.1+b.2"}, {"platforms", {{"x", kEntry}}}},
       "1.2.3-rc.1+b.2"},
      {"nulls_for_optional_keys",
       {{"version", "1.0.0"},
        {"notes", nullptr},
        {"pub_date", nullptr},
        {"platforms", nullptr},
        {"url", "https://e.test/"},
        {"signature", "s"}},
       "1.0.0"},
      {"top_level_url_and_signature_beside_platforms",
       {{"version", "1.0.0"},
        {"platforms", json::object()},
        {"url", "https://e.test/other"},
        {"signature", "s"}},
       "1.0.0"},
      {"empty_platforms_without_url",
       {{"version", "1.0.0"}, {"platforms", json::object()}},
       "1.0.0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = read_update_manifest(row.manifest);
    // An ASSERT inside the loop ends the whole test at the first failing row, so later rows are
    // not run.
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->version.to_string(), row.version);
  }
}

TEST(UpdateManifest, refusals_carry_their_texts) {
  struct Row {
    const char* name;
    json manifest;
    std::string text;
  };
  // The smallest valid top-level url and signature, so a row built with `with` fails only on the
  // keys it adds.
  const json top = {{"url", "https://e.test/"}, {"signature", "s"}};
  // Merges the extra keys into a copy of `top`; update overwrites any key that `top` already
  // holds.
  auto with = [&top](json extra) {
    json manifest = top;
    manifest.update(extra);
    return manifest;
  };
  // A row whose manifest has several faults expects the fault the reader meets first.
  // "version_and_name" is refused even though both values agree.
  // "bad_entry_under_another_platform" shows the error naming the failing entry's own key.
  // "malformed_top_url_beside_platforms" shows the top-level url being parsed even when platforms
  // exist.
  const Row rows[] = {
      {"not_an_object", json::array(), "invalid type: expected a manifest object, found an array"},
      {"missing_version", top, "missing field `version`"},
      {"version_and_name", with({{"version", "1.0.0"}, {"name", "1.0.0"}}),
       "duplicate field `version`"},
      {"version_a_number", with({{"version", 1}}),
       "invalid type for `version`: expected a string, found a number"},
      {"version_null", with({{"version", nullptr}}),
       "invalid type for `version`: expected a string, found null"},
      {"version_not_semver", with({{"version", "1.0"}}),
       "invalid value for `version`: version core needs three numbers at position 3"},
      {"upper_case_v", with({{"version", "V1.0.0"}}),
       "invalid value for `version`: unexpected character in version number at position 0"},
      {"blank_before_version", with({{"version", " 1.0.0"}}),
       "invalid value for `version`: unexpected character in version number at position 0"},
      {"notes_a_number", with({{"version", "1.0.0"}, {"notes", 5}}),
       "invalid type for `notes`: expected a string, found a number"},
      {"pub_date_not_rfc3339", with({{"version", "1.0.0"}, {"pub_date", "2024-05-01"}}),
       "invalid value for `pub_date`: expected 'T' after the date"},
      {"pub_date_a_boolean", with({{"version", "1.0.0"}, {"pub_date", true}}),
       "invalid type for `pub_date`: expected a string, found a boolean"},
      {"platforms_an_array", with({{"version", "1.0.0"}, {"platforms", json::array()}}),
       "invalid type for `platforms`: expected an object, found an array"},
      {"entry_not_an_object",
       {{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", "x"}}}},
       "invalid type for `platforms.linux-x86_64`: expected an object, found a string"},
      {"entry_without_url",
       {{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
       "missing field `platforms.linux-x86_64.url`"},
      {"entry_without_signature",
       {{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://e.test/"}}}}}},
       "missing field `platforms.linux-x86_64.signature`"},
      {"entry_url_relative",
       {{"version", "1.0.0"},
        {"platforms", {{"linux-x86_64", {{"url", "/pkg"}, {"signature", "s"}}}}}},
       "invalid value for `platforms.linux-x86_64.url`: invalid URL"},
      {"entry_signature_null",
       {{"version", "1.0.0"},
        {"platforms", {{"linux-x86_64", {{"url", "https://e.test/"}, {"signature", nullptr}}}}}},
       "invalid type for `platforms.linux-x86_64.signature`: expected a string, found null"},
      {"bad_entry_under_another_platform",
       {{"version", "1.0.0"},
        {"platforms",
         {{"linux-x86_64", kEntry}, {"windows-x86_64", {{"url", "https://e.test/"}}}}}},
       "missing field `platforms.windows-x86_64.signature`"},
      {"malformed_top_url_beside_platforms",
       {{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", kEntry}}}, {"url", "nope"}},
       "invalid value for `url`: invalid URL"},
      {"no_platforms_no_url",
       {{"version", "0.0.1"}, {"signature", "s"}},
       "the `url` field was not set on the updater response"},
      {"null_platforms_no_url",
       {{"version", "0.0.1"}, {"platforms", nullptr}, {"signature", "s"}},
       "the `url` field was not set on the updater response"},
      {"no_platforms_no_signature",
       {{"version", "0.0.1"}, {"url", "https://e.test/"}},
       "the `signature` field was not set on the updater response"},
      // The date is read before the required fields are looked for.
      {"bad_date_and_no_url",
       {{"version", "1.0.0"}, {"pub_date", "x"}},
       "invalid value for `pub_date`: the year is cut off"},
      // Types are read before the date.
      {"bad_date_and_bad_notes", with({{"version", "1.0.0"}, {"pub_date", "x"}, {"notes", 1}}),
       "invalid type for `notes`: expected a string, found a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = read_update_manifest(row.manifest);
    // ASSERT_FALSE guards read.error(), which may only be read on a refused result.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, row.text);
  }
}

}  // namespace
}  // namespace updater
