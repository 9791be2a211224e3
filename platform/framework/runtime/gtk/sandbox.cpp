#include "platform/framework/runtime/gtk/sandbox.h"

#include <glib.h>

namespace fw::gtk {

namespace {

// The engine's own bubblewrap, by the path it was built with.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";

std::string first_line(const char* text) {
  std::string line = text != nullptr ? text : "";
  line = line.substr(0, line.find('\n'));
  return line.empty() ? "no reason given" : line;
}

}  // namespace

std::optional<std::string> sandbox_failure() {
  const char* argv[] = {kBubblewrap,
                        "--ro-bind",
                        "/",
                        "/",
                        "--dev",
                        "/dev",
                        "--proc",
                        "/proc",
                        "--unshare-pid",
                        "--unshare-uts",
                        "--unshare-net",
                        "--die-with-parent",
                        "--",
                        "true",
                        nullptr};
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                          nullptr, nullptr, nullptr, &errors, &status, &error);
  std::optional<std::string> failure;
  if (!ran) {
    failure = first_line(error->message);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    failure = "bubblewrap: " + first_line(errors);
  }
  g_clear_error(&error);
  g_free(errors);
  return failure;
}

}  // namespace fw::gtk
