#pragma once

// A plain TCP client on 127.0.0.1 for the tests of the real listener.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindlemoor::test_support {

// A connected client socket; closed when destroyed. Nothing when the connection is refused.
class LoopbackClient {
 public:
  static std::optional<LoopbackClient> connect(std::uint16_t port);
  LoopbackClient(LoopbackClient&& other) noexcept;
  LoopbackClient& operator=(LoopbackClient&&) = delete;
  ~LoopbackClient();

  void send(std::string_view bytes);
  // Everything until the listener closes the connection (10 s at the most); a reset instead of
  // an orderly close fails the test.
  std::string read_to_end();

 private:
  explicit LoopbackClient(int fd) : fd_(fd) {}
  int fd_;
};

// Sends a request and returns everything the listener answered before closing; nothing when the
// port refused the connection.
std::optional<std::string> ask_listener(std::uint16_t port, std::string_view request);

// True once connecting to the port is refused (checked for up to 5 s).
bool port_closes(std::uint16_t port);

// A request line for the callback.
std::string callback_request(std::string_view token, std::string_view nonce);

// The value of `key` in the address that a hand-off gave the browser ("app_port", "app_nonce"),
// as the hand-off wrote it; empty when the address has none.
std::string query_value(const std::string& address, const std::string& key);

}  // namespace brindlemoor::test_support
