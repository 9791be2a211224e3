#pragma once

// Whether the engine composites pages on the GPU. With a GPU that is what smooth scrolling and
// animation of heavy pages rely on; without one the engine composites on a software renderer,
// which was measured to burn about half a core for some seconds after every load and to hold over
// 100 MiB more. Internal to the GTK runtime; any thread.

#include <filesystem>

#include <gio/gio.h>

namespace fw::gtk {

enum class Compositing {
  EngineDefault,  // the engine decides (it composites on the GPU when it can)
  Never,
};

// The folder where the kernel lists the machine's DRM devices.
inline constexpr const char* kDrmDeviceFolder = "/dev/dri";

// The engine's own switch, read by it in this process and in the processes it starts.
inline constexpr const char* kDisableCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";

// The choice for this machine: EngineDefault when `device_folder` holds a render node ("renderD"
// and its number) that is a character device this user may read and write, else Never. Never too
// when `disable_compositing` (the value of WEBKIT_DISABLE_COMPOSITING_MODE, null when unset) asks
// the engine not to composite, as the engine itself reads it: set and other than "0".
Compositing compositing_for(const std::filesystem::path& device_folder,
                            const char* disable_compositing);

// For Never, sets kDisableCompositingVariable to "1" unless it is set already, and says whether it
// set it. The engine's settings alone turn compositing off for the pages, but the engine still
// prepares its software renderer for compositing: in this process when the web context is made
// and in every web process, which was measured at some 20-40 ms of the start and 8 MiB. With the
// variable the engine skips that, as it does where the user sets the variable. It changes the
// process's environment: call it before any other thread runs.
bool export_compositing_choice(Compositing choice);

// The launch context for the programs that this process starts through GIO (the user's browser):
// without the engine's variable where this process set it (`exported`), since the choice was this
// program's and not the user's; null, GIO's default, otherwise. The caller owns it.
GAppLaunchContext* launch_context_for_others(bool exported);

}  // namespace fw::gtk
