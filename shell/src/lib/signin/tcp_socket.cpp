// Loopback listening sockets and their connections on POSIX sockets.

#include "shell/src/lib/signin/tcp_socket.h"

#include <cerrno>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace brindlemoor {
namespace {

// The queue length passed to listen for connections not yet accepted; the system may lower it.
constexpr int kBacklog = 128;

// Reads errno at once, so it must be called right after the failing call, before anything else can
// overwrite it.
base::Unexpected<std::error_code> last_error() {
  return base::unexpected(std::error_code(errno, std::system_category()));
}

// Reads the status flags and writes them back with only O_NONBLOCK changed, so every other flag
// stays as it was.
base::Result<void, std::error_code> set_non_blocking_flag(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return last_error();
  const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (::fcntl(fd, F_SETFL, wanted) < 0) return last_error();
  return {};
}

// Owns an accepted descriptor through UniqueFd, which closes it when the connection is destroyed.
class TcpConnection final : public CallbackConnection {
 public:
  explicit TcpConnection(int fd) : fd_(fd) {}

  base::Result<void, std::error_code> set_blocking() override {
    return set_non_blocking_flag(fd_.get(), false);
  }

  base::Result<void, std::error_code> set_receive_timeout(
      std::chrono::milliseconds timeout) override {
    // Splits the milliseconds into seconds and microseconds: 1500 ms gives tv_sec 1 and tv_usec
    // 500000; a zero value makes receives wait without limit.
    timeval value{};
    value.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    value.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value) < 0)
      return last_error();
    return {};
  }

  base::Result<std::size_t, std::error_code> receive(std::span<char> buffer) override {
    ssize_t got = 0;
    // A receive interrupted by a signal is retried; a SO_RCVTIMEO time-out comes back as EAGAIN or
    // EWOULDBLOCK through last_error.
    do {
      got = ::recv(fd_.get(), buffer.data(), buffer.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return last_error();
    return static_cast<std::size_t>(got);
  }

  base::Result<void, std::error_code> send_all(std::string_view bytes) override {
    // send may take fewer bytes than offered, so the sent part is dropped and the rest is sent
    // again until none is left.
    while (!bytes.empty()) {
      // A browser that has gone away must not end the program with SIGPIPE.
      const ssize_t sent = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        return last_error();
      }
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
  }

  base::Result<void, std::error_code> shutdown_sending() override {
    // SHUT_WR sends the end of the stream while the descriptor can still receive what the peer
    // sends after it.
    if (::shutdown(fd_.get(), SHUT_WR) < 0) return last_error();
    return {};
  }

 private:
  base::UniqueFd fd_;
};

class TcpListener final : public CallbackListenerSocket {
 public:
  explicit TcpListener(int fd) : fd_(fd) {}

  // Reads the port back from the bound socket, the only way to learn it when port 0 let the system
  // choose; ntohs turns network byte order into host order.
  base::Result<std::uint16_t, std::error_code> local_port() override {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) < 0) {
      return last_error();
    }
    return ntohs(address.sin_port);
  }

  base::Result<void, std::error_code> set_non_blocking() override {
    return set_non_blocking_flag(fd_.get(), true);
  }

  base::Result<std::unique_ptr<CallbackConnection>, AcceptError> accept() override {
    int fd = -1;
    do {
      // accept4 sets close-on-exec on the new descriptor in the same call; accepts interrupted by
      // a signal are retried.
      fd = ::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // EAGAIN and EWOULDBLOCK may be distinct values, so either one means that no connection is
    // waiting.
    if (fd < 0) {
      return base::unexpected((errno == EAGAIN || errno == EWOULDBLOCK) ? AcceptError::WouldBlock
                                                                        : AcceptError::Failed);
    }
    return std::unique_ptr<CallbackConnection>(std::make_unique<TcpConnection>(fd));
  }

 private:
  base::UniqueFd fd_;
};

}  // namespace

base::Result<std::unique_ptr<CallbackListenerSocket>, std::error_code> tcp_listen(
    std::string_view ipv4_address, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton takes only dotted-decimal IPv4 text; anything else fails with invalid_argument
  // before any socket exists.
  if (::inet_pton(AF_INET, std::string(ipv4_address).c_str(), &address.sin_addr) != 1) {
    return base::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error();
  // From here the listener owns the descriptor and closes it on every failure.
  auto listener = std::make_unique<TcpListener>(fd);
  // With port 0 the system picks a free port; a port already in use fails here, and the listener
  // closes the descriptor on the early return.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
    return last_error();
  }
  if (::listen(fd, kBacklog) < 0) return last_error();
  return std::unique_ptr<CallbackListenerSocket>(std::move(listener));
}

}  // namespace brindlemoor
