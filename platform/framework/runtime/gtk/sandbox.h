#pragma once

// Whether the engine's web-process sandbox can start here. The engine runs every web process in
// bubblewrap when its sandbox is on, and ends this process when bubblewrap cannot start one; so
// the runtime asks first. Internal to the GTK runtime; the event-loop thread, before the first
// web process.
//
// Starting bubblewrap and waiting for it takes 10 ms and more: the check runs on a thread of its
// own while the caller opens the display and makes the engine's context, and the caller asks for
// its outcome afterwards.

#include <optional>
#include <string>

#include "platform/base/thread.h"

namespace fw::gtk {

class SandboxCheck {
 public:
  // Starts the check on its thread: a small file in the folder where the engine's sandbox keeps
  // its files, then bubblewrap running a program in the namespaces that the engine asks of it
  // (process ids, host name, network). Returns at once.
  SandboxCheck();
  // Waits for the check when nobody asked for its outcome.
  ~SandboxCheck();
  SandboxCheck(const SandboxCheck&) = delete;
  SandboxCheck& operator=(const SandboxCheck&) = delete;

  // Nothing when the sandbox's folder takes a file, bubblewrap ran and the engine's D-Bus proxy
  // can be given the session bus; else the reason, on one line. Waits for the check's thread the
  // first time.
  std::optional<std::string> failure();

 private:
  std::optional<base::JoinHandle<std::optional<std::string>>> thread_;  // until joined
  std::optional<std::string> outcome_;
};

}  // namespace fw::gtk
