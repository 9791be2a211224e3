#include "shell/src/lib/signin/tests/loopback_client.h"

#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace brindlemoor::test_support {

std::optional<LoopbackClient> LoopbackClient::connect(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ADD_FAILURE() << "no client socket";
    return std::nullopt;
  }
  // The 10-second receive timeout bounds read_to_end, so a listener that neither answers nor
  // closes ends the read with an error instead of hanging the test; the setsockopt result is not
  // checked.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connect returns nothing and adds no failure, because port_closes counts exactly that
  // as success.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  return LoopbackClient(fd);
}

// The moved-from object gets -1 so that its destructor does not close the descriptor now owned
// here.
LoopbackClient::LoopbackClient(LoopbackClient&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

LoopbackClient::~LoopbackClient() {
  if (fd_ >= 0) ::close(fd_);
}

void LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone away into an error return instead of a SIGPIPE; the
    // loop is needed because send may write only part of the bytes.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) {
      ADD_FAILURE() << "send failed";
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

std::string LoopbackClient::read_to_end() {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    // recv returns 0 on an orderly close and a negative value on a reset or when the 10 s timeout
    // expires; all of these end the loop with whatever was read so far.
    if (got < 0 && errno == ECONNRESET) ADD_FAILURE() << "the listener reset the connection";
    if (got < 0 && errno != ECONNRESET) {
      ADD_FAILURE() << "the listener neither answered nor closed in time";
    }
    if (got <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> ask_listener(std::uint16_t port, std::string_view request) {
  std::optional<LoopbackClient> client = LoopbackClient::connect(port);
  if (!client) return std::nullopt;
  client->send(request);
  return client->read_to_end();
}

bool port_closes(std::uint16_t port) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < give_up) {
    // A connection that succeeds is destroyed at once and retried every 20 ms, for up to 5 s.
    if (!LoopbackClient::connect(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::string callback_request(std::string_view token, std::string_view nonce) {
  return "GET /anmelden?token=" + std::string(token) + "&nonce=" + std::string(nonce) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string query_value(const std::string& address, const std::string& key) {
  const std::size_t at = address.find(key + "=");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + key.size() + 1;
  // Example: for "...&app_port=40123&app_nonce=ab" and key "app_port", begin points just past
  // "app_port=" and the value stops at the next '&', giving "40123"; with no '&' or '#' after it,
  // find_first_of yields npos and substr runs to the end.
  return address.substr(begin, address.find_first_of("&#", begin) - begin);
}

}  // namespace brindlemoor::test_support
