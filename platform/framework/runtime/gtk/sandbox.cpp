#include "platform/framework/runtime/gtk/sandbox.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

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

// The engine's sandbox keeps a file for each of its processes in the user's runtime folder (the
// cache folder when the session names none) and has bubblewrap write the process's details into
// it. Where nothing can be written there (a full file system), bubblewrap fails only after it has
// started the sandbox's first process, which then stays behind, deaf to SIGTERM, and the engine
// ends this process. A small file written there, and removed at once, tells beforehand.
std::optional<std::string> runtime_folder_failure(const std::string& folder) {
  const auto failure = [&](int error) {
    return "the folder " + folder + " takes no file: " + g_strerror(error);
  };
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return failure(errno);
  gchar* name = g_build_filename(folder.c_str(), ".sandbox-check-XXXXXX", nullptr);
  const int fd = g_mkstemp_full(name, O_RDWR | O_CLOEXEC, 0600);
  const int open_error = errno;
  if (fd >= 0) g_unlink(name);
  g_free(name);
  if (fd < 0) return failure(open_error);
  // As much as bubblewrap writes, and more.
  const std::string details(512, ' ');
  const ssize_t written = write(fd, details.data(), details.size());
  const int write_error = errno;
  close(fd);
  if (written != static_cast<ssize_t>(details.size())) {
    return failure(written < 0 ? write_error : ENOSPC);
  }
  return std::nullopt;
}

// Runs bubblewrap as the engine would, with `environment` (which it frees), and waits for it.
// Reads nothing of the process's environment: the display's opening may change it meanwhile.
std::optional<std::string> run_bubblewrap(gchar** environment) {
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
  bool ran =
      g_spawn_sync(nullptr, const_cast<gchar**>(argv), environment, G_SPAWN_STDOUT_TO_DEV_NULL,
                   nullptr, nullptr, nullptr, &errors, &status, &error);
  g_strfreev(environment);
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

}  // namespace

SandboxCheck::SandboxCheck() {
  outcome_ = session_bus_failure();
  if (outcome_) return;
  gchar** environment = g_get_environ();
  auto check = [environment, folder = std::string(g_get_user_runtime_dir())] {
    if (auto failure = runtime_folder_failure(folder)) {
      g_strfreev(environment);
      return failure;
    }
    return run_bubblewrap(environment);
  };
  auto thread = base::spawn_thread(base::ThreadOptions{.name = "sandbox check"}, check);
  if (thread) {
    thread_.emplace(std::move(thread).value());
  } else {
    outcome_ = check();  // without a thread, on this one
  }
}

SandboxCheck::~SandboxCheck() { (void)failure(); }

std::optional<std::string> SandboxCheck::failure() {
  if (thread_) {
    auto joined = thread_->join();
    outcome_ = joined ? std::move(joined).value() : "the check panicked";
    thread_.reset();
  }
  return outcome_;
}

}  // namespace fw::gtk
