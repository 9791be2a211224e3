#pragma once

// A private D-Bus session bus for real-window tests that are about what a program does on a
// session bus (one running copy per session): a bus daemon of the test's own, listening on a
// socket in the test's folder, with no service that the bus could start by itself. Every other
// test runs its program without a session bus.

#include <chrono>
#include <filesystem>
#include <string>

#include <sys/types.h>

#include "platform/base/result.h"

namespace fw::gtk::testing {

// Starts the daemon, its configuration and socket in `folder` (which must exist), and returns its
// address as DBUS_SESSION_BUS_ADDRESS holds it. The daemon ends when the calling thread ends, which
// should be the process's main thread: the bus then lives exactly as long as the program on it and
// never closes under it. An error text when the daemon cannot be started or names no address
// within 20 s.
[[nodiscard]] base::Result<std::string, std::string> start_private_session_bus(
    const std::filesystem::path& folder);

// The value of DBUS_SESSION_BUS_ADDRESS that names no bus: a socket in `folder` that nobody
// listens on, so that a program started with it runs without a session bus (and GLib never starts
// one of its own for the display).
std::string no_session_bus_address(const std::filesystem::path& folder);

// What passes on a bus, as dbus-monitor prints it: the messages that a match rule selects
// ("interface='org.gtk.Application',member='Activate'"), written into a file in `folder`. The
// monitor ends with the object.
class BusMonitor {
 public:
  BusMonitor(const std::string& address, const std::string& match,
             const std::filesystem::path& folder);
  ~BusMonitor();
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  // Waits at most `timeout` until the bus has made it a monitor, so that nothing sent from now on
  // passes unseen; false when it did not start.
  bool watching_within(std::chrono::milliseconds timeout) const;
  // Everything it printed so far.
  std::string seen() const;

 private:
  std::filesystem::path output_;
  pid_t pid_ = -1;
};

}  // namespace fw::gtk::testing
