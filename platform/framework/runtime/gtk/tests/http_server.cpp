#include "platform/framework/runtime/gtk/tests/http_server.h"

#include <stdexcept>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fw::gtk::testing {

// Binding to port 0 (address is zeroed) lets the kernel pick a free port, and getsockname reads it
// back in network order.
std::pair<int, int> bind_on_loopback() {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The socket is closed before throwing, so a failed bind leaves no open descriptor behind.
    if (socket >= 0) ::close(socket);
    throw std::runtime_error("cannot bind on 127.0.0.1");
  }
  return {socket, ntohs(address.sin_port)};
}

HttpServer::HttpServer(std::map<std::string, HttpPage> pages, Listening listening)
    : pages_(std::move(pages)) {
  // The port is bound here, so origin() is usable at once. With Listening::Later nothing calls
  // listen, and connections are refused until start_listening.
  std::tie(listener_, port_) = bind_on_loopback();
  if (listening == Listening::Now) start_listening();
}

void HttpServer::start_listening() {
  // Backlog 16: further connections wait in the kernel queue while serve handles one at a time.
  if (::listen(listener_, 16) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
}

std::string HttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string HttpServer::localhost_origin() const {
  return "http://localhost:" + std::to_string(port_);
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::optional<std::string> HttpServer::wait_for_request(std::string_view prefix,
                                                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  // On each wake-up the predicate rescans every recorded line and keeps the last match. A request
  // that arrived before the call is found at once, and a 0 ms timeout amounts to a single check.
  arrived_.wait_for(lock, timeout, [&] {
    for (const std::string& request : requests_) {
      if (request.starts_with(prefix)) found = request;
    }
    return found.has_value();
  });
  return found;
}

void HttpServer::serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    // The 100 ms poll brings the loop back to stopping_ even when no client connects.
    if (::poll(&ready, 1, 100) <= 0) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::string request;
    char buffer[4096];
    // Reads only up to the blank line that ends the headers; any request body is left unread. A
    // client that stays silent for 2 s, or closes, ends the read with whatever has arrived.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd readable{connection, POLLIN, 0};
      if (::poll(&readable, 1, 2000) <= 0) break;
      ssize_t got = ::read(connection, buffer, sizeof buffer);
      if (got <= 0) break;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    // For example, "GET /report?site HTTP/1.1" gives method GET, target /report?site and path
    // /report. "GET /report?site" is recorded, and the page lookup uses the path without the
    // query.
    std::string line = request.substr(0, request.find("\r\n"));
    std::string method = line.substr(0, line.find(' '));
    std::string target = line.size() > method.size() + 1 ? line.substr(method.size() + 1) : "";
    target = target.substr(0, target.find(' '));
    std::string path = target.substr(0, target.find('?'));
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(method + " " + target);
    }
    // Waiters are woken after the lock is released.
    arrived_.notify_all();
    auto page = pages_.find(path);
    std::string response;
    if (page == pages_.end()) {
      response = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else {
      response = "HTTP/1.0 200 OK\r\nContent-Type: " + page->second.content_type +
                 "\r\nContent-Length: " + std::to_string(page->second.body.size()) +
                 "\r\nConnection: close\r\n";
      for (const auto& [name, value] : page->second.headers) {
        response += name + ": " + value + "\r\n";
      }
      response += "\r\n" + page->second.body;
      // The delay holds up the only serving thread, so every other connection waits behind it.
      std::this_thread::sleep_for(page->second.delay);
    }
    std::size_t sent = 0;
    // send may write only part of the response, so the loop resumes where it stopped. MSG_NOSIGNAL
    // makes a closed peer an error return instead of a SIGPIPE.
    while (sent < response.size()) {
      ssize_t wrote =
          ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(connection, SHUT_WR);
    ::close(connection);
  }
}

}  // namespace fw::gtk::testing
