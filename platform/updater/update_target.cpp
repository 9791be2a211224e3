/*
 * Names this build's platform for the update server. The preprocessor picks the architecture
 * string at compile time, and each installer kind has its own text.
 */
#include "platform/updater/update_target.h"

namespace updater {
namespace {

// The architecture names of the update server's platform keys.
#if defined(__x86_64__)
constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArch = "aarch64";
#elif defined(__i386__)
constexpr std::string_view kArch = "i686";
#elif defined(__arm__)
constexpr std::string_view kArch = "armv7";
#else
#error "no update platform key for this architecture"
#endif

}  // namespace

// An empty optional reads as "unknown". The return after the switch covers an enum value outside
// the listed kinds.
std::string_view installer_kind_text(std::optional<InstallerKind> kind) {
  if (!kind) return "unknown";
  switch (*kind) {
    case InstallerKind::Deb:
      return "deb";
    case InstallerKind::Rpm:
      return "rpm";
    case InstallerKind::AppImage:
      return "appimage";
    case InstallerKind::Msi:
      return "msi";
    case InstallerKind::Nsis:
      return "nsis";
  }
  return "unknown";
}

// The installer kind is always empty here, so installer_kind_text gives "unknown" for this build.
UpdateTarget this_build_target() { return UpdateTarget{"linux", std::string(kArch), std::nullopt}; }

}  // namespace updater
