#pragma once

// One running copy of an application per user session: its identifier, claimed as a name on the
// session bus through GApplication. The copy that claims it first keeps it for the life of its
// event loop; a later start finds it taken, asks that copy to come forward and ends. Without a
// session bus, or with an identifier that is no valid application id, there is no claim and every
// copy runs on its own, as if uniqueness did not exist.
//
// A later start hands over what its launcher gave it to let its window take the focus (see
// LaunchTokens); the running copy presents its window with that.
//
// A claim that is not settled within the time given (a running copy that does not answer, for
// instance one that is stopped, or a bus that hangs) is no claim either: the copy runs on its
// own, and whatever it must not share with another copy needs a guard of its own.
//
// Threading: the event-loop thread, after GTK is initialised. Failure: nothing is reported; a claim
// that cannot be made is no claim.

#include <chrono>
#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace fw::gtk {

// What a launcher gives a program it starts so that the program's window may take the focus:
// compositors that enforce activation raise a window only with such a token.
struct LaunchTokens {
  std::string activation_token;  // XDG_ACTIVATION_TOKEN (the Wayland activation protocol)
  std::string startup_id;        // DESKTOP_STARTUP_ID (startup notification; on Wayland the same)
};

// The launcher's tokens from this process's environment. Read them before GTK opens the display,
// which takes DESKTOP_STARTUP_ID out of the environment.
LaunchTokens launch_tokens_from_environment();

// Makes the window's next presentation carry the launch tokens of a later start, on the display's
// own terms: on Wayland the activation token (or else the startup id) is the one the compositor
// checks; on X11 the window carries the startup id, whose launch thereby ends. Nothing for empty
// tokens. The window must be realised.
void present_with_launch_tokens(GtkWindow* window, const LaunchTokens& tokens);

class SessionClaim {
 public:
  // Claims the identifier. Blocks for a few round trips to the bus, when there is one, and for at
  // most `settle_within` in all. `tokens` are this start's, handed over when another copy holds
  // the claim.
  SessionClaim(const std::string& identifier, LaunchTokens tokens,
               std::chrono::milliseconds settle_within);
  ~SessionClaim();
  SessionClaim(const SessionClaim&) = delete;
  SessionClaim& operator=(const SessionClaim&) = delete;

  // Whether another running copy holds the claim.
  bool held_elsewhere() const { return held_elsewhere_; }
  // Asks the copy that holds the claim to come forward, handing over this start's launch tokens,
  // and returns once the request has left this process; the launcher's feedback for this start
  // ends (no window of this process will show). Only when held_elsewhere().
  void hand_over();
  // Runs `callback` each time a later start hands over to this copy, with that start's tokens
  // (empty when it had none).
  void on_later_start(std::function<void(const LaunchTokens&)> callback);
  // Gives the name back at once (the loop has ended), so that a start from now on runs as the
  // only copy instead of handing over to one that is ending.
  void release();

 private:
  static void activated(GApplication* application, gpointer self);
  static void add_platform_data(GApplication* application, GVariantBuilder* builder);
  static void before_emit(GApplication* application, GVariant* platform_data);
  static void class_init(gpointer klass, gpointer);

  GApplication* application_ = nullptr;  // null: no claim
  bool held_elsewhere_ = false;
  LaunchTokens own_tokens_;       // handed over by this start
  LaunchTokens arriving_tokens_;  // of the later start being handled now
  std::function<void(const LaunchTokens&)> on_later_start_;
};

}  // namespace fw::gtk
