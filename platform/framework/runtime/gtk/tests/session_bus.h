#pragma once

// A private D-Bus session bus for real-window tests that are about what a program does on a
// session bus (one running copy per session): a bus daemon of the test's own, listening on a
// socket in a folder of the test, with no service that the bus could start by itself. Every other
// test runs its program without a session bus.
//
// Threading: one owner. Failure: `start` gives an error text when the daemon cannot be started or
// does not name its address within 20 s.

#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/base/result.h"

namespace fw::gtk::testing {

class PrivateSessionBus {
 public:
  // Starts the daemon; its configuration and socket go into `folder`, which must exist.
  [[nodiscard]] static base::Result<PrivateSessionBus, std::string> start(
      const std::filesystem::path& folder);

  PrivateSessionBus(PrivateSessionBus&& other) noexcept;
  PrivateSessionBus& operator=(PrivateSessionBus&&) = delete;
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  ~PrivateSessionBus();

  // The bus's address, as DBUS_SESSION_BUS_ADDRESS holds it.
  const std::string& address() const { return address_; }
  // Ends the daemon and waits for it (also done on destruction). Its clients lose the bus.
  void stop();

 private:
  PrivateSessionBus(pid_t daemon, std::string address);

  pid_t daemon_ = -1;
  std::string address_;
};

// The value of DBUS_SESSION_BUS_ADDRESS that names no bus: a socket in `folder` that nobody
// listens on, so that a program started with it runs without a session bus (and GLib never starts
// one of its own for the display).
std::string no_session_bus_address(const std::filesystem::path& folder);

}  // namespace fw::gtk::testing
