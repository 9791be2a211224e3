// The real HTTP client against a local HTTPS server whose certificate only the test trusts, and
// against a loopback peer that falls silent.

#include "platform/updater/curl_http_client.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  // A program that this user may replace, unknown to the package manager.
  const testing::TempFolder temp;
  checker.updates_folder = temp.path() / "updates";
  checker.services.places.package_lists = temp.path();
  const std::filesystem::path program = temp.path() / "brindlemoor";
  std::ofstream(program) << "the program";
  const auto outcome = check_update(Updater{checker, temp.path(), program});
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
  // A download may be redirected to http, not to other schemes, and that refusal is no breach of
  // https.
  const auto to_ftp = get(HttpRequest{server_->url("/to-ftp")});
  ASSERT_FALSE(to_ftp);
  EXPECT_EQ(http_error_text(to_ftp.error()), "builder error for url (ftp://127.0.0.1/latest.json)");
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

TEST_F(CurlHttpClientTest, a_trickling_server_is_cut_off_at_the_time_limit_as_a_send_error) {
  using namespace std::chrono_literals;
  // A byte every 0.5 s keeps the low-speed limit content for ever; only the request's time limit
  // ends it.
  HttpRequest request{server_->url("/trickle")};
  request.time_limit = 3s;
  const auto began = std::chrono::steady_clock::now();
  const auto response = get(request);
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_FALSE(response);
  EXPECT_EQ(http_error_text(response.error()),
            "error sending request for url (" + server_->url("/trickle") + ")");
  // Generous: the limit is seconds, the trickle would take over 8 minutes.
  EXPECT_LT(took, 60s);
  std::printf(
      "trickling server cut off after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// A loopback peer that takes one connection, reads the request, sends `opening` (which may be
// nothing) and then says nothing more until it is destroyed.
class SilentPeer {
 public:
  explicit SilentPeer(std::string opening) : opening_(std::move(opening)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 1), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~SilentPeer() {
    end();
    ::close(listener_);
  }
  // Closes the connection (a waiting accept returns too); the client then sees the peer gone.
  void end() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    ended_changed_.notify_all();
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;

  std::string url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/latest.json";
  }

 private:
  void serve() {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char buffer[4096];
    (void)::recv(connection, buffer, sizeof buffer, 0);  // the request, or a TLS greeting
    if (!opening_.empty()) (void)::send(connection, opening_.data(), opening_.size(), 0);
    std::unique_lock lock(mutex_);
    ended_changed_.wait(lock, [this] { return ended_; });
    ::close(connection);
  }

  std::string opening_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
  std::thread thread_;
};

// Short limits, so that a silent peer is given up on within seconds.
constexpr TransferLimits kShortLimits{std::chrono::seconds(1), 1, std::chrono::seconds(1)};

// The request's result; fails the test when the client has not given up after 20 s, well below
// the program's own limits, so that a client that ignores the short limits is caught.
base::Result<HttpResponse, HttpError> get_from(SilentPeer& peer, const std::string& url) {
  auto pending = std::async(std::launch::async, [url] {
    auto client = curl_http_client_factory(CurlClientOptions{.limits = kShortLimits})();
    EXPECT_TRUE(client);
    return (*client)->get(HttpRequest{url});
  });
  if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the client did not give up on the silent peer";
    peer.end();
  }
  return pending.get();
}

TEST(CurlTransferLimits, the_program_gives_up_connecting_after_30_s_and_on_a_stall_after_60_s) {
  const TransferLimits limits = CurlClientOptions{}.limits;
  EXPECT_EQ(limits.connect, std::chrono::seconds(30));
  EXPECT_EQ(limits.low_speed_bytes, 1);
  EXPECT_EQ(limits.low_speed_time, std::chrono::seconds(60));
}

TEST(CurlTransferLimits, a_peer_that_never_completes_the_handshake_is_a_send_error) {
  SilentPeer peer("");
  const auto response = get_from(peer, peer.url("https"));
  ASSERT_FALSE(response);
  EXPECT_EQ(http_error_text(response.error()),
            "error sending request for url (" + peer.url("https") + ")");
}

TEST(CurlTransferLimits, a_body_that_stops_arriving_is_a_send_error) {
  // A limit that strikes is a send error wherever it strikes, the body included: the check then
  // says the exchange failed, not that the manifest could not be read.
  SilentPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0");
  const auto response = get_from(peer, peer.url("http"));
  ASSERT_FALSE(response);
  EXPECT_EQ(http_error_text(response.error()),
            "error sending request for url (" + peer.url("http") + ")");
}

}  // namespace
}  // namespace updater
