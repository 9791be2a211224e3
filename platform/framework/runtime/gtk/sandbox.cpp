#include "platform/framework/runtime/gtk/sandbox.h"

#include <glib.h>

namespace fw::gtk {

namespace {

// The engine's own bubblewrap and D-Bus proxy, by the paths it was built with.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

std::string first_line(const char* text) {
  std::string line = text != nullptr ? text : "";
  line = line.substr(0, line.find('\n'));
  return line.empty() ? "no reason given" : line;
}

// The engine's D-Bus proxy runs in bubblewrap too, with the folder of the session bus's socket
// bound in: a bus address (DBUS_SESSION_BUS_ADDRESS) whose socket's folder does not exist stops
// the proxy, and the engine with it. A socket that is missing from an existing folder does not.
std::optional<std::string> session_bus_failure() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || !g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE))
    return std::nullopt;
  std::optional<std::string> failure;
  gchar** entries = g_strsplit(address, ";", -1);
  for (gchar** entry = entries; *entry != nullptr && !failure; ++entry) {
    if (!g_str_has_prefix(*entry, "unix:")) continue;
    gchar** keys = g_strsplit(*entry + 5, ",", -1);
    for (gchar** key = keys; *key != nullptr && !failure; ++key) {
      if (!g_str_has_prefix(*key, "path=")) continue;
      gchar* path = g_uri_unescape_string(*key + 5, nullptr);
      gchar* folder = path != nullptr ? g_path_get_dirname(path) : nullptr;
      if (folder != nullptr && !g_file_test(folder, G_FILE_TEST_EXISTS)) {
        failure = std::string("the session bus's folder ") + folder + " does not exist";
      }
      g_free(folder);
      g_free(path);
    }
    g_strfreev(keys);
  }
  g_strfreev(entries);
  return failure;
}

}  // namespace

std::optional<std::string> sandbox_failure() {
  if (auto bus = session_bus_failure()) return bus;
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
