/*
 * Decides whether the engine may composite on the GPU by looking for a render node that the user
 * may read and write. For Never, it exports the engine's disable variable so that the engine and
 * the processes it starts see it. Launch contexts strip that variable again for programs started
 * through GIO. export_compositing_choice must run before other threads, and its result feeds
 * launch_context_for_others.
 */
#include "platform/framework/runtime/gtk/compositing.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::gtk {
namespace {

bool usable_render_node(const std::filesystem::path& entry) {
  if (!entry.filename().string().starts_with("renderD")) return false;
  // Follows the links that some systems keep there; a dangling one is no device.
  struct stat status {};
  if (::stat(entry.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  // Permissions only: opening a node could wake a sleeping GPU just to ask.
  return ::faccessat(AT_FDCWD, entry.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

}  // namespace

bool export_compositing_choice(Compositing choice) {
  if (choice != Compositing::Never || std::getenv(kDisableCompositingVariable) != nullptr) {
    return false;
  }
  // Overwrite is 0 and the getenv test above returns false when the variable is already set, so
  // true means this call set it.
  return ::setenv(kDisableCompositingVariable, "1", 0) == 0;
}

GAppLaunchContext* launch_context_for_others(bool exported) {
  if (!exported) return nullptr;
  GAppLaunchContext* launch = g_app_launch_context_new();
  g_app_launch_context_unsetenv(launch, kDisableCompositingVariable);
  return launch;
}

Compositing compositing_for(const std::filesystem::path& device_folder,
                            const char* disable_compositing) {
  // Only "0" counts as unset: "1" or even "" give Never, while "0" or null go on to the device
  // scan.
  if (disable_compositing != nullptr && std::strcmp(disable_compositing, "0") != 0) {
    return Compositing::Never;
  }
  std::error_code error;
  std::filesystem::directory_iterator entry(device_folder, error);
  // A missing or unreadable folder sets `error` and ends the loop at once, so the choice falls to
  // Never.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (usable_render_node(entry->path())) return Compositing::EngineDefault;
  }
  return Compositing::Never;
}

}  // namespace fw::gtk
