// The real HTTP client against a local HTTPS server whose certificate only the test trusts.

#include "platform/updater/curl_http_client.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/updater/check_update.h"
#include "platform/updater/download_and_install.h"
#include "platform/updater/tests/fake_services.h"
#include "platform/updater/tests/local_https_server.h"
#include "platform/updater/tests/signing_key.h"
#include "platform/updater/tests/temp_folder.h"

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

  // The test server's address over plain http.
  static std::string plain_url(std::string_view path) {
    std::string url = server_->url(path);
    return url.replace(0, 5, "http");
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
  const testing::TempFolder cache;
  checker.cache_folder = cache.path();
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
            "response body too large for url (" + server_->url("/big") + ")");

  // A manifest must not be forged on its way: its redirects stay on https.
  HttpRequest secure_only{server_->url("/to-http")};
  secure_only.redirects = RedirectRule::HttpsOnly;
  const auto to_http = get(secure_only);
  ASSERT_FALSE(to_http);
  EXPECT_EQ(http_error_text(to_http.error()), "error following redirect for url (" +
                                                  plain_url("/latest.json") +
                                                  "): a redirect must stay on https");
  HttpRequest secure_start{plain_url("/latest.json")};
  secure_start.redirects = RedirectRule::HttpsOnly;
  const auto plain_start = get(secure_start);
  ASSERT_FALSE(plain_start);
  EXPECT_EQ(plain_start.error().kind, HttpError::Kind::Builder);

  const auto refused = get(HttpRequest{"https://127.0.0.1:1/latest.json"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(http_error_text(refused.error()),
            "error sending request for url (https://127.0.0.1:1/latest.json)");

  const auto other_scheme = get(HttpRequest{"ftp://127.0.0.1/latest.json"});
  ASSERT_FALSE(other_scheme);
  EXPECT_EQ(http_error_text(other_scheme.error()),
            "builder error for url (ftp://127.0.0.1/latest.json)");
}

TEST_F(CurlHttpClientTest, a_body_sink_gets_every_piece_and_nothing_is_kept) {
  constexpr std::size_t kSize = 3 * 1024 * 1024 + 17;
  HttpRequest request{server_->url("/bytes/" + std::to_string(kSize))};
  request.max_body_bytes = kSize;
  std::size_t handed_on = 0;
  bool only_generated_bytes = true;
  request.body_sink = [&](std::span<const std::uint8_t> piece) {
    handed_on += piece.size();
    for (std::uint8_t byte : piece) only_generated_bytes &= byte == 0x7f;
    return true;
  };
  const auto response = get(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "");
  EXPECT_EQ(handed_on, kSize);
  EXPECT_TRUE(only_generated_bytes);

  // One byte over the limit: nothing of the piece that crosses it is handed on.
  request.max_body_bytes = kSize - 1;
  handed_on = 0;
  const auto over = get(request);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, HttpError::Kind::TooLarge);
  EXPECT_LT(handed_on, kSize);

  // A sink that refuses ends the transfer.
  request.max_body_bytes = kSize;
  request.body_sink = [](std::span<const std::uint8_t>) { return false; };
  const auto refused = get(request);
  ASSERT_FALSE(refused);
  EXPECT_EQ(http_error_text(refused.error()),
            "request or response body error for url (" + request.url + ")");
}

TEST_F(CurlHttpClientTest, slow_and_silent_servers_are_cut_off_as_send_errors) {
  using namespace std::chrono_literals;
  struct Row {
    const char* name;
    const char* path;
    std::chrono::milliseconds time_limit;
    TransferLimits limits;
  };
  // A server that sends a byte every 0.5 s keeps the low-speed limit content for ever; only the
  // request's time limit ends it. One that sends nothing at all meets the low-speed limit.
  const Row rows[] = {
      {"trickling_within_the_low_speed_limit", "/trickle", 3s, TransferLimits{}},
      {"silent_after_the_request", "/silent", 2min, TransferLimits{.low_speed_time = 2s}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto client = curl_http_client_factory(CurlClientOptions{server_->certificate(), row.limits})();
    ASSERT_TRUE(client);
    HttpRequest request{server_->url(row.path)};
    request.time_limit = row.time_limit;
    const auto began = std::chrono::steady_clock::now();
    const auto response = (*client)->get(request);
    const auto took = std::chrono::steady_clock::now() - began;
    ASSERT_FALSE(response);
    EXPECT_EQ(http_error_text(response.error()),
              "error sending request for url (" + server_->url(row.path) + ")");
    // Generous: the limits are seconds, a hanging request would take hours.
    EXPECT_LT(took, 60s);
    std::printf("%s: cut off after %lld ms\n", row.name,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
}

}  // namespace
}  // namespace updater
