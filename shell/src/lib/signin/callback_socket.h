#pragma once

// The sockets of the sign-in callback listener, behind an interface: the listener loop runs on real
// loopback sockets (tcp_socket.h) in the program and on played ones in tests that need what real
// sockets cannot easily give (a failing accept, a refused option).
//
// Ownership: each object owns its socket and closes it when destroyed. Threading: an object is
// used by one thread at a time (the listener's).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/base/result.h"

namespace brindlemoor {

// One accepted connection.
class CallbackConnection {
 public:
  virtual ~CallbackConnection() = default;

  // Makes a receive wait for data. An error when the mode cannot be switched.
  [[nodiscard]] virtual base::Result<void, std::error_code> set_blocking() = 0;
  // Makes a receive that gets no data within `timeout` fail. An error when it cannot be set.
  [[nodiscard]] virtual base::Result<void, std::error_code> set_receive_timeout(
      std::chrono::milliseconds timeout) = 0;
  // One receive into `buffer`: the number of bytes (0 when the peer has closed its side), or an
  // error (the time-out included).
  [[nodiscard]] virtual base::Result<std::size_t, std::error_code> receive(
      std::span<char> buffer) = 0;
  // Sends all of `bytes`, waiting as long as the peer takes; an error when it cannot.
  [[nodiscard]] virtual base::Result<void, std::error_code> send_all(std::string_view bytes) = 0;
  // Ends the sending side: the peer reads the end of the answer while this side can still
  // receive. An error when it cannot.
  [[nodiscard]] virtual base::Result<void, std::error_code> shutdown_sending() = 0;
};

enum class AcceptError {
  WouldBlock,  // no connection is waiting (non-blocking mode)
  Failed,      // any other failure
};

// A listening socket.
class CallbackListenerSocket {
 public:
  virtual ~CallbackListenerSocket() = default;

  // The port the socket is bound to; an error when it cannot be read.
  [[nodiscard]] virtual base::Result<std::uint16_t, std::error_code> local_port() = 0;
  // Makes an accept that would wait fail with AcceptError::WouldBlock at once.
  [[nodiscard]] virtual base::Result<void, std::error_code> set_non_blocking() = 0;
  [[nodiscard]] virtual base::Result<std::unique_ptr<CallbackConnection>, AcceptError> accept() = 0;
};

}  // namespace brindlemoor
