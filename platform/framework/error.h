#pragma once

// The framework's error value. Every fallible framework operation returns fw::Result<T>.

#include <string>

#include "platform/base/result.h"

namespace fw {

enum class ErrorKind {
  LabelTaken,        // a window or web view with that label exists already
  WindowNotFound,    // the window is gone (closed) or was never created
  WebviewNotFound,   // the web view is gone or was never created
  InvalidEventName,  // event names hold letters, digits, "-", "/", ":", "_" only
  InvalidMenu,       // a menu description the framework cannot build (e.g. a bad accelerator)
  EventLoopGone,     // the operation needed the event loop, which has ended
  PluginInit,        // a plugin refused its settings while the application was built
  Refused,           // the runtime refused the operation (engine or window-system failure)
  Path,              // a folder of the path service cannot be determined
  Unsupported,       // the operation is not offered by this runtime
};

struct Error {
  ErrorKind kind;
  std::string message;  // display text

  // The debug form that start-up failure messages quote, e.g. `PluginInit("updater: …")`.
  std::string debug_text() const;
};

template <class T>
using Result = base::Result<T, Error>;

}  // namespace fw
