#pragma once

// One running copy of an application per user session: its identifier, claimed as a name on the
// session bus through GApplication. The copy that claims it first keeps it for the life of its
// event loop; a later start finds it taken, asks that copy to come forward and ends. Without a
// session bus, or with an identifier that is no valid application id, there is no claim and every
// copy runs on its own, as if uniqueness did not exist.
//
// Threading: the event-loop thread, after GTK is initialised. Failure: nothing is reported; a claim
// that cannot be made is no claim.

#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace fw::gtk {

class SessionClaim {
 public:
  // Claims the identifier. Blocks for a few round trips to the bus, when there is one.
  explicit SessionClaim(const std::string& identifier);
  ~SessionClaim();
  SessionClaim(const SessionClaim&) = delete;
  SessionClaim& operator=(const SessionClaim&) = delete;

  // Whether another running copy holds the claim.
  bool held_elsewhere() const { return held_elsewhere_; }
  // Asks the copy that holds the claim to come forward, and returns once the request has left
  // this process; the launcher's feedback for this start ends (no window of this process will
  // show). Only when held_elsewhere().
  void hand_over();
  // Runs `callback` each time a later start hands over to this copy.
  void on_later_start(std::function<void()> callback);
  // Gives the name back at once (the loop has ended), so that a start from now on runs as the
  // only copy instead of handing over to one that is ending.
  void release();

 private:
  static void activated(GApplication* application, gpointer self);

  GApplication* application_ = nullptr;  // null: no claim
  bool held_elsewhere_ = false;
  std::function<void()> on_later_start_;
};

}  // namespace fw::gtk
