// The real HTTP client against a local HTTPS server whose certificate only the test trusts.

#include "platform/updater/curl_http_client.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/updater/check_update.h"
#include "platform/updater/download_and_install.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/local_https_server.h"
#include "platform/updater/tests/signing_key.h"

namespace updater {
namespace {

using nlohmann::json;

class CurlHttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new testing::LocalHttpsServer(); }
  static void TearDownTestSuite() { delete server_; }

  HttpClientFactory trusting_factory() const {
    return curl_http_client_factory(CurlClientOptions{server_->certificate()});
  }
  base::Result<HttpResponse, HttpError> get(HttpRequest request) {
    auto client = trusting_factory()();
    EXPECT_TRUE(client);
    return (*client)->get(request);
  }

  static testing::LocalHttpsServer* server_;
};
testing::LocalHttpsServer* CurlHttpClientTest::server_ = nullptr;

TEST_F(CurlHttpClientTest, a_check_and_an_installation_run_over_real_https) {
  const testing::SigningKey key;
  const std::string package = "#!/bin/sh\necho installing\n";
  server_->put("/brindlemoor-0.4.5", package);
  server_->put(
      "/linux-latest.json",
      json{{"version", "v0.4.5"},
           {"platforms",
            {{"linux-x86_64",
              {{"url", server_->url("/brindlemoor-0.4.5")}, {"signature", key.sign(package)}}}}}}
          .dump());

  UpdateChecker checker;
  checker.settings.public_key = key.public_key();
  checker.services = UpdaterServices{trusting_factory(), std::make_shared<testing::FakeProcess>()};
  checker.current_version = *semver::parse_version("0.4.4");
  checker.endpoints.push_back(*url::url_parse(server_->url("/{{target}}-latest.json")));
  checker.target = this_build_target();
  const auto outcome = check_update(Updater{checker, "/opt"});
  ASSERT_TRUE(outcome) << outcome.error().text;
  ASSERT_TRUE(*outcome);
  EXPECT_EQ((*outcome)->version, "0.4.5");

  const json manifest_request = server_->requests().back();
  EXPECT_EQ(manifest_request["path"], "/linux-latest.json");
  EXPECT_EQ(manifest_request["headers"]["Accept"], "application/json");
  EXPECT_EQ(manifest_request["headers"]["User-Agent"], "brindlemoor-updater/1.0.0");

  try {
    (void)download_and_install(**outcome, nullptr, nullptr);
    FAIL() << "the installation did not end the process";
  } catch (const testing::ProcessEnded& end) {
    EXPECT_EQ(end.code, 0);
  }
  auto* process = static_cast<testing::FakeProcess*>(checker.services.process.get());
  ASSERT_EQ(process->started().size(), 1u);
  EXPECT_EQ(process->started()[0].content, package);
  EXPECT_EQ(server_->requests().back()["path"], "/brindlemoor-0.4.5");
}

TEST_F(CurlHttpClientTest, the_system_store_does_not_trust_the_test_certificate) {
  auto client = curl_http_client_factory()();
  ASSERT_TRUE(client);
  server_->put("/plain.json", "{}");
  const auto response = (*client)->get(HttpRequest{server_->url("/plain.json")});
  ASSERT_FALSE(response);
  EXPECT_EQ(http_error_text(response.error()),
            "error sending request for url (" + server_->url("/plain.json") + ")");
}

TEST_F(CurlHttpClientTest, statuses_redirects_and_limits) {
  server_->put("/latest.json", R"({"version":"0.4.5"})");
  server_->put("/big", std::string(2048, 'x'));

  const auto found = get(HttpRequest{server_->url("/latest.json")});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, 200);
  EXPECT_EQ(found->body, R"({"version":"0.4.5"})");
  EXPECT_EQ(found->url, server_->url("/latest.json"));

  // The body of a status that is no success is not read.
  const auto missing = get(HttpRequest{server_->url("/missing")});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "");

  const auto redirected = get(HttpRequest{server_->url("/redirect/2")});
  ASSERT_TRUE(redirected);
  EXPECT_EQ(redirected->status, 200);
  EXPECT_EQ(redirected->url, server_->url("/latest.json"));

  const auto loop = get(HttpRequest{server_->url("/loop")});
  ASSERT_FALSE(loop);
  EXPECT_EQ(http_error_text(loop.error()),
            "error following redirect for url (" + server_->url("/loop") + ")");

  HttpRequest limited{server_->url("/big")};
  limited.max_body_bytes = 1024;
  const auto too_big = get(limited);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(http_error_text(too_big.error()),
            "request or response body error for url (" + server_->url("/big") + ")");

  const auto refused = get(HttpRequest{"https://127.0.0.1:1/latest.json"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(http_error_text(refused.error()),
            "error sending request for url (https://127.0.0.1:1/latest.json)");

  const auto other_scheme = get(HttpRequest{"ftp://127.0.0.1/latest.json"});
  ASSERT_FALSE(other_scheme);
  EXPECT_EQ(http_error_text(other_scheme.error()),
            "builder error for url (ftp://127.0.0.1/latest.json)");
}

}  // namespace
}  // namespace updater
