#pragma once

// Played sockets and a played clock for the listener loop. Connections arrive at set times on
// the clock; everything the listener does to them is written to one shared journal, which stays
// readable after the listener has destroyed the sockets.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/monotonic_clock.h"
#include "shell/src/lib/signin/callback_socket.h"

namespace brindlemoor::test_support {

// Starts at an arbitrary point; sleeping moves it on at once.
class FakeClock final : public base::MonotonicClock {
 public:
  TimePoint now() override { return now_; }
  void sleep(std::chrono::milliseconds duration) override;

  // Time since the start, in milliseconds.
  long long elapsed_ms() const;
  void advance(std::chrono::milliseconds duration) { now_ += duration; }
  const std::vector<std::chrono::milliseconds>& sleeps() const { return sleeps_; }

 private:
  TimePoint start_{std::chrono::hours(1)};
  TimePoint now_ = start_;
  std::vector<std::chrono::milliseconds> sleeps_;
};

// "accept 1000" (clock time in ms), "receive 4096", "send <bytes>", "shutdown_sending",
// "close connection", "close listener", "set_blocking", "set_receive_timeout 2000",
// "set_non_blocking".
using Journal = std::shared_ptr<std::vector<std::string>>;

struct PlayedConnection {
  std::chrono::milliseconds arrives{0};  // on the clock, from its start
  std::optional<std::string> received;   // nothing: the receive fails (a time-out)
  std::chrono::milliseconds receive_takes{0};
  bool refuse_options = false;  // blocking mode and time-out cannot be set
  bool refuse_send = false;
  // What the later receives return, one piece each (they take no time); then the peer has closed
  // its side (0 bytes), or, when it stays open, a receive waits out its time-out and fails.
  std::vector<std::string> later_pieces;
  bool stays_open = false;
};

struct PlayedAcceptFailure {
  std::chrono::milliseconds arrives{0};
};

class FakeListener final : public CallbackListenerSocket {
 public:
  FakeListener(FakeClock& clock, Journal journal) : clock_(clock), journal_(std::move(journal)) {}
  ~FakeListener() override { journal_->push_back("close listener"); }

  void add(PlayedConnection connection) { steps_.push_back(Step{connection, false}); }
  void add(PlayedAcceptFailure failure) {
    steps_.push_back(Step{PlayedConnection{failure.arrives}, true});
  }
  void refuse_port() { refuse_port_ = true; }

  base::Result<std::uint16_t, std::error_code> local_port() override;
  base::Result<void, std::error_code> set_non_blocking() override;
  base::Result<std::unique_ptr<CallbackConnection>, AcceptError> accept() override;

 private:
  struct Step {
    PlayedConnection connection;
    bool accept_fails;
  };
  FakeClock& clock_;
  Journal journal_;
  std::deque<Step> steps_;
  bool refuse_port_ = false;
};

}  // namespace brindlemoor::test_support
