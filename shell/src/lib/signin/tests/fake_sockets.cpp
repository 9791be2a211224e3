/*
 * Plays back listener and connection behaviour on a clock that moves only when it is slept on or
 * advanced. FakeListener hands out its queued steps in order, each once the clock has reached its
 * arrival time. FakeConnection's first receive returns the played bytes after advancing the clock
 * by receive_takes. Later receives return the later pieces, then either a 0-byte end or a time-out
 * that advances the clock by the set time-out. Every call, and each destruction, is appended to
 * the shared journal.
 */
#include "shell/src/lib/signin/tests/fake_sockets.h"

#include <algorithm>
#include <cstring>

namespace brindlemoor::test_support {
namespace {

// The one error returned for every played refusal of options, send or port.
base::Unexpected<std::error_code> refused() {
  return base::unexpected(std::make_error_code(std::errc::operation_not_permitted));
}

class FakeConnection final : public CallbackConnection {
 public:
  FakeConnection(PlayedConnection played, FakeClock& clock, Journal journal)
      : played_(std::move(played)), clock_(clock), journal_(std::move(journal)) {}
  // Logged on destruction, so the journal shows exactly when the listener dropped the connection.
  ~FakeConnection() override { journal_->push_back("close connection"); }

  base::Result<void, std::error_code> set_blocking() override {
    journal_->push_back("set_blocking");
    if (played_.refuse_options) return refused();
    return {};
  }
  base::Result<void, std::error_code> set_receive_timeout(
      std::chrono::milliseconds timeout) override {
    journal_->push_back("set_receive_timeout " + std::to_string(timeout.count()));
    if (played_.refuse_options) return refused();
    // Kept only on success; with refuse_options it stays 0, so a staying-open peer's time-out
    // takes no played time.
    timeout_ = timeout;
    return {};
  }
  base::Result<std::size_t, std::error_code> receive(std::span<char> buffer) override {
    journal_->push_back("receive " + std::to_string(buffer.size()));
    // Post-increment: only the first call (receives_ is 0) plays the request; every later one goes
    // to later_receive.
    if (receives_++ > 0) return later_receive(buffer);
    // Flags a first receive whose buffer holds nonzero bytes; tests that compare the whole journal
    // then fail.
    if (std::any_of(buffer.begin(), buffer.end(), [](char c) { return c != 0; })) {
      journal_->push_back("buffer not zeroed");
    }
    clock_.advance(played_.receive_takes);
    if (!played_.received) {
      return base::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // Bytes beyond the buffer are dropped, not kept for later receives.
    const std::size_t count = std::min(buffer.size(), played_.received->size());
    std::memcpy(buffer.data(), played_.received->data(), count);
    return count;
  }
  base::Result<void, std::error_code> send_all(std::string_view bytes) override {
    journal_->push_back("send " + std::string(bytes));
    if (played_.refuse_send) return refused();
    return {};
  }
  base::Result<void, std::error_code> shutdown_sending() override {
    journal_->push_back("shutdown_sending");
    return {};
  }

 private:
  base::Result<std::size_t, std::error_code> later_receive(std::span<char> buffer) {
    if (next_piece_ < played_.later_pieces.size()) {
      const std::string& piece = played_.later_pieces[next_piece_++];
      const std::size_t count = std::min(buffer.size(), piece.size());
      std::memcpy(buffer.data(), piece.data(), count);
      return count;
    }
    // A 0-byte result stands for the peer having closed its side.
    if (!played_.stays_open) return std::size_t{0};
    // The wait for more bytes takes the whole time-out, e.g. 1000 ms during the drain.
    clock_.advance(timeout_);
    return base::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
  }

  PlayedConnection played_;
  std::size_t receives_ = 0;
  std::size_t next_piece_ = 0;
  std::chrono::milliseconds timeout_{0};
  FakeClock& clock_;
  Journal journal_;
};

}  // namespace

void FakeClock::sleep(std::chrono::milliseconds duration) {
  // Every sleep is recorded, so tests can check both the count and the length of the pauses.
  sleeps_.push_back(duration);
  now_ += duration;
}

long long FakeClock::elapsed_ms() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_).count();
}

base::Result<std::uint16_t, std::error_code> FakeListener::local_port() {
  if (refuse_port_) return refused();
  return std::uint16_t{4711};
}

base::Result<void, std::error_code> FakeListener::set_non_blocking() {
  journal_->push_back("set_non_blocking");
  return {};
}

base::Result<std::unique_ptr<CallbackConnection>, AcceptError> FakeListener::accept() {
  // Only the front step is considered, so later steps wait behind it whatever their arrival times.
  if (steps_.empty() || clock_.elapsed_ms() < steps_.front().connection.arrives.count()) {
    return base::unexpected(AcceptError::WouldBlock);
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  journal_->push_back("accept " + std::to_string(clock_.elapsed_ms()));
  // A played failure is still consumed and logged as an accept with its time.
  if (step.accept_fails) return base::unexpected(AcceptError::Failed);
  return std::unique_ptr<CallbackConnection>(
      std::make_unique<FakeConnection>(std::move(step.connection), clock_, journal_));
}

}  // namespace brindlemoor::test_support
