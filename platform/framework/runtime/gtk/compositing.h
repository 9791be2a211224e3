#pragma once

// Whether the engine composites pages on the GPU. With a GPU that is what smooth scrolling and
// animation of heavy pages rely on; without one the engine composites on a software renderer,
// which was measured to burn about half a core for some seconds after every load and to hold over
// 100 MiB more. Internal to the GTK runtime; any thread.

#include <filesystem>

namespace fw::gtk {

enum class Compositing {
  EngineDefault,  // the engine decides (it composites on the GPU when it can)
  Never,
};

// The folder where the kernel lists the machine's DRM devices.
inline constexpr const char* kDrmDeviceFolder = "/dev/dri";

// The choice for this machine: EngineDefault when `device_folder` holds a render node ("renderD"
// and its number) that is a character device this user may read and write, else Never. Never too
// when `disable_compositing` (the value of WEBKIT_DISABLE_COMPOSITING_MODE, null when unset) asks
// the engine not to composite, as the engine itself reads it: set and other than "0".
Compositing compositing_for(const std::filesystem::path& device_folder,
                            const char* disable_compositing);

}  // namespace fw::gtk
