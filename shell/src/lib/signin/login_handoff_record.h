#pragma once

// What a sign-in hand-off moves into its listener thread. The thread owns it for its whole life;
// when it is destroyed (the thread ends, or it never ran) the listening socket is closed.

#include <functional>
#include <memory>
#include <string>

#include "platform/framework/app.h"
#include "shell/src/lib/signin/callback_socket.h"

namespace brindlemoor {

struct LoginHandoff {
  // The listener's own copy; it finds the instance web view and the window "main" through it.
  fw::ApplicationHandle app_handle;
  // Listening on 127.0.0.1 at a port the system chose.
  std::unique_ptr<CallbackListenerSocket> listener;
  // 32 lower-case hexadecimal digits.
  std::string expected_nonce;
  // The instance web view whose navigation started the sign-in ("inst-" + the instance id).
  std::string view_label;
  // The ASCII serialisation of the sign-in start address's origin; never empty.
  std::string origin;
  // Brings the web view before the user's eyes once the magic link loads in it (the program makes
  // its instance the active one); run on the event-loop thread. Empty: nothing more is done.
  std::function<void()> show_view;
};

}  // namespace brindlemoor
