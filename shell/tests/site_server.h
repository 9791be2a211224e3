#pragma once

// A loopback HTTP server for the program's window tests whose answers are made per request. Each
// connection is served on a thread of its own, so that an answer may wait for other requests
// (downloads answered at one moment), send part of its body and cut the connection, or hold the
// connection until the client drops it. Every request's head is kept, headers included.
//
// Threading: the responder runs on the connections' threads, several at once; the queries may be
// called from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brindlemoor::testing {

struct SiteRequest {
  std::string method;
  std::string target;  // path and query, as sent
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case; the last of a name counts
};

struct SiteAnswer {
  // Where the body stops short of its announced length, and what then becomes of the connection.
  enum class Cut {
    None,              // the whole body is sent
    Close,             // the connection is closed at once, as a server that goes down
    WhenClientLeaves,  // the connection is held until the client closes it (at most 120 s)
  };

  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Cut cut = Cut::None;
  std::size_t cut_after = 0;  // bytes of the body sent before a cut
};

// Answers one request; may block (it holds only its own connection).
using SiteResponder = std::function<SiteAnswer(const SiteRequest&)>;

class SiteServer {
 public:
  explicit SiteServer(SiteResponder responder);
  // Stops taking connections and waits for those being served; a held one is dropped.
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string origin() const;
  std::vector<SiteRequest> requests() const;
  // The first request (from the start) that `matches`, once there is one; nothing after the
  // time-out.
  std::optional<SiteRequest> wait_for(const std::function<bool(const SiteRequest&)>& matches,
                                      std::chrono::milliseconds timeout) const;

 private:
  void accept_connections();
  void serve(int connection);

  SiteResponder responder_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<SiteRequest> requests_;
  std::vector<std::thread> connections_;  // guarded by mutex_
  std::thread acceptor_;
};

}  // namespace brindlemoor::testing
