/*
 * Implements the loopback test server declared in the header. The constructor binds and listens,
 * then starts an acceptor thread that polls the listener every 100 ms and starts one thread per
 * accepted connection. Each connection thread reads and parses the request head, appends it to
 * requests_ under mutex_, wakes any wait_for, and then sends the responder's answer. requests_ and
 * connections_ are shared between threads through mutex_, and stopping_ ends both the acceptor
 * loop and any held connection.
 */
#include "shell/tests/site_server.h"

#include <cctype>
#include <stdexcept>
#include <tuple>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/framework/runtime/gtk/tests/http_server.h"

namespace brindlemoor::testing {
namespace {

using namespace std::chrono_literals;

std::string lower_case(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  // Keeps the text between the first and last character that is not a space or tab, so " text/html
  // \t" becomes "text/html"; a value made only of blanks gives "".
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The request's head, read up to its blank line; empty when the client sends none within 10 s.
std::string read_head(int connection) {
  std::string head;
  char buffer[4096];
  // Reads until the blank line appears anywhere in what has arrived; any body bytes read along
  // with the head are dropped by the final substr.
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd readable{connection, POLLIN, 0};
    // A poll time-out (0) or a poll error gives an empty head, which serve treats as no request.
    if (::poll(&readable, 1, 10000) <= 0) return "";
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) return "";
    head.append(buffer, static_cast<std::size_t>(got));
  }
  return head.substr(0, head.find("\r\n\r\n"));
}

SiteRequest parse_head(const std::string& head) {
  SiteRequest request;
  // For the request line "GET /a?b HTTP/1.1": method is "GET", target_start is 4, target is "/a?b"
  // and path is "/a".
  std::size_t line_end = head.find("\r\n");
  const std::string line = head.substr(0, line_end);
  request.method = line.substr(0, line.find(' '));
  const std::size_t target_start = request.method.size() + 1;
  request.target = line.substr(target_start, line.find(' ', target_start) - target_start);
  request.path = request.target.substr(0, request.target.find('?'));
  // Walks the header lines after the request line. The last line has line_end npos, and substr
  // then takes the rest of the head. Lines without a colon are skipped, and a repeated name
  // overwrites the earlier value.
  while (line_end != std::string::npos) {
    const std::size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string field = head.substr(start, line_end - start);
    const std::size_t colon = field.find(':');
    if (colon == std::string::npos) continue;
    request.headers[lower_case(field.substr(0, colon))] = trimmed(field.substr(colon + 1));
  }
  return request;
}

bool send_all(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone into a failed send instead of a SIGPIPE that would
    // end the test process. Partial sends are continued from where they stopped.
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

}  // namespace

SiteServer::SiteServer(SiteResponder responder) : responder_(std::move(responder)) {
  std::tie(listener_, port_) = fw::gtk::testing::bind_on_loopback();
  if (::listen(listener_, 64) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  // Started last, so the thread only ever sees a listening socket.
  acceptor_ = std::thread([this] { accept_connections(); });
}

SiteServer::~SiteServer() {
  // Order matters: the acceptor is joined first, so no thread can be added to connections_ after
  // the swap below.
  stopping_ = true;
  acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // The threads are swapped out under the lock and joined without it, because serve needs mutex_
    // to record its request.
    connections.swap(connections_);
  }
  for (std::thread& connection : connections) connection.join();
  ::close(listener_);
}

std::string SiteServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<SiteRequest> SiteServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<SiteRequest> SiteServer::wait_for(
    const std::function<bool(const SiteRequest&)>& matches,
    std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<SiteRequest> found;
  // The predicate runs again on each notify and scans from the oldest request. A request that
  // arrived before the call is therefore found, and the earliest match wins.
  arrived_.wait_for(lock, timeout, [&] {
    for (const SiteRequest& request : requests_) {
      if (matches(request)) {
        found = request;
        return true;
      }
    }
    return false;
  });
  return found;
}

void SiteServer::accept_connections() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The 100 ms poll bounds how long the destructor waits for this loop to see stopping_.
    if (::poll(&ready, 1, 100) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, connection] { serve(connection); });
  }
}

void SiteServer::serve(int connection) {
  const std::string head = read_head(connection);
  // A connection that sends no complete head is closed without being recorded.
  if (head.empty()) {
    ::close(connection);
    return;
  }
  SiteRequest request = parse_head(head);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  arrived_.notify_all();
  const SiteAnswer answer = responder_(request);
  // Content-Length always announces the whole body. A cut therefore leaves the client short of the
  // announced length; for example, body size 1000 with cut_after 100 sends 100 bytes after
  // "Content-Length: 1000".
  std::string response = "HTTP/1.1 " + std::to_string(answer.status) +
                         " Answer\r\nContent-Type: " + answer.content_type +
                         "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                         "\r\nConnection: close\r\n";
  for (const auto& [name, value] : answer.headers) response += name + ": " + value + "\r\n";
  response += "\r\n";
  const bool cut = answer.cut != SiteAnswer::Cut::None;
  response += cut ? answer.body.substr(0, answer.cut_after) : answer.body;
  // For WhenClientLeaves, the connection is kept and anything the client sends is discarded. This
  // lasts until the client closes, a read fails, 120 s pass or the server stops.
  if (send_all(connection, response) && answer.cut == SiteAnswer::Cut::WhenClientLeaves) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    char buffer[4096];
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
      pollfd readable{connection, POLLIN, 0};
      if (::poll(&readable, 1, 100) == 0) continue;
      if (::read(connection, buffer, sizeof buffer) <= 0) break;
    }
  }
  // Only a complete answer gets a write shutdown; a cut connection is simply closed.
  if (!cut) ::shutdown(connection, SHUT_WR);
  ::close(connection);
}

}  // namespace brindlemoor::testing
