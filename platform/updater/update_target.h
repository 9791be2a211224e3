#pragma once

// What this build of the program is, as the update server sees it: the target operating system,
// the processor architecture and the installer kind the program was packaged with. They fill the
// placeholders of the manifest address and name the platform entry of a manifest. Pure; any
// thread.

#include <optional>
#include <string>
#include <string_view>

namespace updater {

enum class InstallerKind { Deb, Rpm, AppImage, Msi, Nsis };

struct UpdateTarget {
  std::string target;                           // "linux"
  std::string arch;                             // "x86_64", "aarch64", …
  std::optional<InstallerKind> installer_kind;  // none: not packaged with a recognised kind
};

// "deb", "rpm", "appimage", "msi", "nsis"; "unknown" for none.
std::string_view installer_kind_text(std::optional<InstallerKind> kind);

// This build: "linux", the architecture it was compiled for, and no recognised installer kind
// (the program is installed as a plain executable).
UpdateTarget this_build_target();

}  // namespace updater
