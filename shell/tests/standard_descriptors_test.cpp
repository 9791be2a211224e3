// The program started with closed standard descriptors ("<&- 2>&-"): the numbers must not pass to
// the first descriptors the program opens, or the update check's diagnostic line would be written
// into one of them (an event descriptor of the loop, the display's connection, …).

#include <chrono>
#include <string>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "shell/tests/program_process.h"

namespace brindlemoor::testing {
namespace {

using namespace std::chrono_literals;

// A loopback port that takes one connection and hangs up on it: the update check's endpoint, so
// that the test knows when the check has ended in an error and its line was written.
class HangingUpServer {
 public:
  HangingUpServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~HangingUpServer() { ::close(fd_); }
  HangingUpServer(const HangingUpServer&) = delete;
  HangingUpServer& operator=(const HangingUpServer&) = delete;

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/latest.json"; }

  // Takes a connection within `timeout` and answers what is not TLS; true once the client has
  // given up on it and closed its side.
  bool hang_up_on_next(std::chrono::milliseconds timeout) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1) return false;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    const std::string not_tls = "HTTP/1.0 200 OK\r\n\r\n";
    (void)::send(client, not_tls.data(), not_tls.size(), MSG_NOSIGNAL);
    char buffer[4096];
    pollfd answer{client, POLLIN, 0};
    bool closed = false;
    while (!closed && ::poll(&answer, 1, 10000) == 1) {
      closed = ::recv(client, buffer, sizeof buffer, 0) <= 0;
    }
    ::close(client);
    return closed;
  }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

TEST(StandardDescriptors, closed_input_and_error_are_opened_on_dev_null_before_anything_else) {
  HangingUpServer endpoint;
  ProgramProcess program(
      {.closed_descriptors = {0, 2}, .environment = {{"BRINDLEMOOR_UPDATE_URL", endpoint.url()}}});
  // The first check comes 5 seconds after start; its line follows the failed exchange at once.
  ASSERT_TRUE(endpoint.hang_up_on_next(60s)) << "the program made no update check";
  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.descriptor_target(0), "/dev/null");
  EXPECT_EQ(program.descriptor_target(2), "/dev/null");
  EXPECT_EQ(program.standard_output(), "");
}

}  // namespace
}  // namespace brindlemoor::testing
