#pragma once

// A tiny blocking HTTP/1.0 server on 127.0.0.1 for real-window tests: fixed pages by path, one
// connection at a time on its own thread, every request recorded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fw::gtk::testing {

// A TCP socket bound to 127.0.0.1 at a port that the system chose (close-on-exec, not listening
// yet), and that port; throws std::runtime_error when it cannot bind.
std::pair<int, int> bind_on_loopback();

struct HttpPage {
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // How long the answer takes (the server answers nothing else meanwhile).
  std::chrono::milliseconds delay{0};
};

class HttpServer {
 public:
  // Later: the server's port is taken but nothing listens on it (a connection is refused, as by a
  // site that is down) until start_listening.
  enum class Listening { Now, Later };

  explicit HttpServer(std::map<std::string, HttpPage> pages, Listening listening = Listening::Now);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // The site comes up (a server made with Listening::Later). Any thread, once.
  void start_listening();
  // "http://127.0.0.1:<port>"
  std::string origin() const;
  // "http://localhost:<port>": the same server as another origin.
  std::string localhost_origin() const;
  // Request lines seen so far ("GET /path").
  std::vector<std::string> requests() const;
  // Waits until a request line starting with `prefix` arrived and returns it; nothing after the
  // time-out.
  std::optional<std::string> wait_for_request(std::string_view prefix,
                                              std::chrono::milliseconds timeout) const;

 private:
  void serve();

  std::map<std::string, HttpPage> pages_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace fw::gtk::testing
