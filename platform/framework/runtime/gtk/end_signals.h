#pragma once

// The signals that ask the program to end: SIGTERM (the session, a service manager, `kill`),
// SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away). Left to their default effect,
// they would end the process on the spot, and the engine would end the process of a page that
// spins in an endless loop only some ten seconds later. Taken in the event loop instead, they end
// the program as its own quit does, its pages' processes at once, and then by the signal received,
// so that whoever waits for the program sees the same end as before.
// Internal to the GTK runtime; the event-loop thread.

#include <functional>
#include <optional>

#include <glib.h>

namespace fw::gtk {

class EndSignals {
 public:
  // Watches the signals from now on (GLib's handlers; the loop must run). `on_signal` runs on the
  // loop's thread at the first of them, after which all three have their default effect again: a
  // second signal ends the process at once, even when the loop no longer runs.
  explicit EndSignals(std::function<void()> on_signal);
  ~EndSignals();  // stops watching, as does the first signal
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // The signal received, if one was.
  std::optional<int> received() const { return received_; }

  // Ends the process by the signal received, with its default effect; nothing when none was.
  void end_by_received_signal();

 private:
  static gboolean on_unix_signal(gpointer data);
  void stop_watching();

  std::function<void()> on_signal_;
  std::optional<int> received_;
  struct Watch {
    EndSignals* owner;
    int signal;
    guint source;
  };
  Watch watches_[3];
};

}  // namespace fw::gtk
