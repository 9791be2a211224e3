/*
 * Tests check_update against a fake HTTP service. Each test builds an Updater for a linux x86_64
 * target at version 0.4.4 and tells FakeHttp what to answer for an address. It then runs the check
 * and reads back the error text, the offered update, or the requests FakeHttp recorded. Every
 * outcome has one of three shapes: an error, an empty optional meaning no update, or an
 * AvailableUpdate.
 */
#include "platform/updater/check_update.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/test_keys.h"

namespace updater {
namespace {

using nlohmann::json;
using testing::FakeAnswer;
using testing::FakeHttp;

constexpr const char* kEndpoint = "https://updates.test/latest.json";

class CheckUpdateTest : public ::testing::Test {
 protected:
  // Each endpoint is dereferenced from url_parse unchecked, so tests must pass parsable absolute
  // URLs. The second program argument holds a space; the first test expects it to arrive as one
  // argument.
  Updater updater_for(std::vector<std::string> endpoints) {
    UpdateChecker checker;
    checker.settings.public_key =
        *parse_minisign_public_key(testing::encoded_key_file(testing::valid_key_line()));
    checker.settings.install_mode = InstallMode::Passive;
    checker.services.http = http.factory();
    checker.current_version = *semver::parse_version("0.4.4");
    for (const std::string& endpoint : endpoints)
      checker.endpoints.push_back(*url::url_parse(endpoint));
    // linux and x86_64 together give the platform key linux-x86_64, which the manifests below use.
    checker.target = UpdateTarget{"linux", "x86_64", std::nullopt};
    checker.updates_folder = "/home/u/.local/state/de.brindlemoor.desktop/updates";
    return Updater{std::move(checker),
                   "/opt/brindlemoor",
                   "/opt/brindlemoor/brindlemoor",
                   {"--eins", "zwei drei"}};
  }
  base::Result<std::optional<AvailableUpdate>, UpdateError> check(
      std::vector<std::string> endpoints = {kEndpoint}) {
    return check_update(updater_for(std::move(endpoints)));
  }
  // Answers only at kEndpoint, the default address that check asks.
  void serve(json manifest) { http.answer(kEndpoint, FakeAnswer{200, manifest.dump()}); }

  FakeHttp http;
};

// A minimal manifest with one linux-x86_64 entry. The signature is carried into the update
// unchanged, as the first test shows; the check does not verify it.
json linux_manifest(const char* version) {
  return {{"version", version},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://updates.test/pkg-linux"}, {"signature", "c2ln"}}}}}};
}

// The leading v of the version is dropped, and the +02:00 offset becomes 120 minutes. Unknown keys
// such as extra survive in raw_manifest. The download fields come from the Updater and the checker
// built by updater_for.
TEST_F(CheckUpdateTest, a_newer_version_gives_the_whole_available_update) {
  json manifest = linux_manifest("v0.4.5");
  manifest["notes"] = "Neu";
  manifest["pub_date"] = "2024-05-01T12:00:00+02:00";
  manifest["extra"] = {{"kept", true}};
  serve(manifest);

  const auto outcome = check();
  ASSERT_TRUE(outcome) << outcome.error().text;
  ASSERT_TRUE(*outcome);
  const AvailableUpdate& update = **outcome;
  EXPECT_EQ(update.version, "0.4.5");
  EXPECT_EQ(update.current_version, "0.4.4");
  EXPECT_EQ(update.notes, "Neu");
  ASSERT_TRUE(update.pub_date);
  EXPECT_EQ(update.pub_date->offset_minutes, 120);
  EXPECT_EQ(update.download_url.href(), "https://updates.test/pkg-linux");
  EXPECT_EQ(update.signature, "c2ln");
  EXPECT_EQ(update.raw_manifest, manifest);
  EXPECT_EQ(update.target, "linux");
  EXPECT_EQ(update.download.install_mode, InstallMode::Passive);
  EXPECT_EQ(update.download.extract_path, "/opt/brindlemoor");
  EXPECT_EQ(update.download.program, "/opt/brindlemoor/brindlemoor");
  EXPECT_EQ(update.download.program_arguments, (std::vector<std::string>{"--eins", "zwei drei"}));
  EXPECT_EQ(update.download.updates_folder, "/home/u/.local/state/de.brindlemoor.desktop/updates");
  // Shows that the key decoded in updater_for reached the download settings.
  EXPECT_EQ(update.download.public_key.key_id[0], 1);
}

// Both placeholders are filled before the request: {{current_version}} becomes 0.4.4 and
// {{target}} becomes linux. A 204 answer means no update. There is no body sink, so the manifest
// body is kept in memory.
TEST_F(CheckUpdateTest, the_request_is_one_get_asking_for_json_at_the_filled_address) {
  const std::string endpoint = "https://updates.test/{{current_version}}/latest.json?t={{target}}";
  http.answer("https://updates.test/0.4.4/latest.json?t=linux", FakeAnswer{204});
  const auto outcome = check({endpoint});
  ASSERT_TRUE(outcome) << outcome.error().text;
  EXPECT_FALSE(*outcome);
  const auto requests = http.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://updates.test/0.4.4/latest.json?t=linux");
  EXPECT_EQ(requests[0].headers, (HttpHeaders{{"Accept", "application/json"}}));
  EXPECT_EQ(requests[0].max_body_bytes, kMaxManifestBytes);
  EXPECT_EQ(requests[0].time_limit, kManifestTimeLimit);
  EXPECT_EQ(requests[0].redirects, RedirectRule::HttpsOnly);
  EXPECT_FALSE(requests[0].body_sink);
}

// A caller's Accept replaces the default one even in another letter case; the request carries
// exactly the two given headers.
TEST_F(CheckUpdateTest, extra_headers_keep_their_own_accept) {
  Updater updater = updater_for({kEndpoint});
  updater.checker.extra_headers = {{"accept", "text/json"}, {"X-Channel", "beta"}};
  http.answer(kEndpoint, FakeAnswer{204});
  ASSERT_TRUE(check_update(updater));
  EXPECT_EQ(http.requests().at(0).headers,
            (HttpHeaders{{"accept", "text/json"}, {"X-Channel", "beta"}}));
}

// Each row gives the fake's answer and the expected error text, or none for no update.
TEST_F(CheckUpdateTest, statuses_and_bodies_decide_the_outcome) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::optional<std::string> error;  // none: no update
  };
  // A 204 is no update even with a body that is not JSON, and any other status besides 200,
  // including 304, gives the generic fetch error. Transfer failures name the final URL, which is
  // the response's own when it was redirected. A same, older or pre-release 0.4.4 version is no
  // update. A missing linux-x86_64 entry is an error only when the version is newer, and the error
  // lists the key it looked for.
  const Row rows[] = {
      {"no_content", FakeAnswer{204, "not even json"}, std::nullopt},
      {"not_found", FakeAnswer{404, "{}"}, "Could not fetch a valid release JSON from the remote"},
      {"server_error", FakeAnswer{500}, "Could not fetch a valid release JSON from the remote"},
      {"redirect_not_followed", FakeAnswer{304},
       "Could not fetch a valid release JSON from the remote"},
      {"plain_text", FakeAnswer{200, "Wartungsarbeiten"},
       "error decoding response body for url (https://updates.test/latest.json)"},
      {"empty_body", FakeAnswer{200, ""},
       "error decoding response body for url (https://updates.test/latest.json)"},
      {"json_after_redirect_named_by_response",
       FakeAnswer{200, "{", std::nullopt, "https://cdn.test/l.json"},
       "error decoding response body for url (https://cdn.test/l.json)"},
      {"body_broken", FakeAnswer{200, "", HttpError::Kind::Body},
       "error decoding response body for url (https://updates.test/latest.json)"},
      {"send_failure", FakeAnswer{200, "", HttpError::Kind::Send},
       "error sending request for url (https://updates.test/latest.json)"},
      {"redirect_failure", FakeAnswer{200, "", HttpError::Kind::Redirect},
       "error following redirect for url (https://updates.test/latest.json)"},
      {"redirect_to_plain_http",
       FakeAnswer{200, "", HttpError::Kind::InsecureRedirect, "http://updates.test/latest.json"},
       "error following redirect for url (http://updates.test/latest.json): a redirect must stay "
       "on https"},
      {"body_over_the_limit", FakeAnswer{200, std::string(kMaxManifestBytes + 1, ' ')},
       "error decoding response body for url (https://updates.test/latest.json)"},
      {"other_json", FakeAnswer{200, "[1,2]"},
       "invalid type: expected a manifest object, found an array"},
      {"manifest_without_url", FakeAnswer{200, R"({"version":"0.4.3","signature":"s"})"},
       "the `url` field was not set on the updater response"},
      {"same_version", FakeAnswer{200, linux_manifest("0.4.4").dump()}, std::nullopt},
      {"older_version", FakeAnswer{200, linux_manifest("0.4.3").dump()}, std::nullopt},
      {"pre_release_of_this_version", FakeAnswer{200, linux_manifest("0.4.4-rc.1").dump()},
       std::nullopt},
      {"only_another_platform_not_newer",
       FakeAnswer{200,
                  json{{"version", "0.4.4"},
                       {"platforms",
                        {{"darwin-aarch64", {{"url", "https://e.test/"}, {"signature", "s"}}}}}}
                      .dump()},
       std::nullopt},
      {"only_another_platform_newer",
       FakeAnswer{200,
                  json{{"version", "0.5.0"},
                       {"platforms",
                        {{"darwin-aarch64", {{"url", "https://e.test/"}, {"signature", "s"}}}}}}
                      .dump()},
       "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response "
       "`platforms` object"},
  };
  for (const Row& row : rows) {
    // Names the row in any failure message, since all rows share one test.
    SCOPED_TRACE(row.name);
    http.answer(kEndpoint, row.answer);
    const auto outcome = check();
    if (row.error) {
      ASSERT_FALSE(outcome);
      EXPECT_EQ(outcome.error().text, *row.error);
    } else {
      ASSERT_TRUE(outcome) << outcome.error().text;
      EXPECT_FALSE(*outcome);
    }
  }
}

// A pre-release of 0.4.5 and 0.4.4+1 are both offered, so build metadata alone counts as newer
// here.
TEST_F(CheckUpdateTest, newer_versions_are_offered) {
  for (const char* version : {"0.4.5-beta.1", "0.4.4+1", "v0.4.5", "1.0.0"}) {
    SCOPED_TRACE(version);
    serve(linux_manifest(version));
    const auto outcome = check();
    ASSERT_TRUE(outcome) << outcome.error().text;
    ASSERT_TRUE(*outcome);
    // substr drops only a leading v: v0.4.5 is expected as 0.4.5, and the other versions stay
    // unchanged.
    EXPECT_EQ((*outcome)->version, std::string_view(version).substr(version[0] == 'v' ? 1 : 0));
  }
}

// Endpoints are tried in order. A transfer error from the first is held, and a manifest from a
// later endpoint replaces it.
TEST_F(CheckUpdateTest, a_held_error_gives_way_to_a_later_endpoint_manifest) {
  const std::string second = "https://mirror.test/latest.json";
  http.answer(kEndpoint, FakeAnswer{200, "", HttpError::Kind::Send});
  http.answer(second, FakeAnswer{200, linux_manifest("0.4.5").dump()});
  const auto outcome = check({kEndpoint, second});
  ASSERT_TRUE(outcome) << outcome.error().text;
  ASSERT_TRUE(*outcome);
  // A later endpoint that finds nothing keeps the held error.
  http.answer(second, FakeAnswer{404});
  const auto held = check({kEndpoint, second});
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().text, "error sending request for url (https://updates.test/latest.json)");
  // Two requests for each check: both endpoints are asked each time, so a failing first endpoint
  // does not stop the second.
  EXPECT_EQ(http.requested_urls().size(), 4u);
}

// When the client factory refuses, the check fails with the text builder error and sends no
// request.
TEST_F(CheckUpdateTest, a_client_that_cannot_be_made_is_the_builder_error) {
  http.refuse_to_build();
  const auto outcome = check();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text, "builder error");
  EXPECT_TRUE(http.requests().empty());
}

}  // namespace
}  // namespace updater
