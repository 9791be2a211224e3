#pragma once

// The engine's folders of the application: its data (cookies, site storage) in
// $XDG_DATA_HOME/<identifier>, its cache in $XDG_CACHE_HOME/<identifier>, as GLib reads those
// variables (else ~/.local/share and ~/.cache). Both hold what the user's sites know of the user
// (sign-ins, cached pages), so both are the user's alone. Internal to the GTK runtime; any thread.
//
// NOTE: the engine writes its files with the process's umask (0644 under the usual 022). The
// umask belongs to the whole process and to the user, so it stays as it is: a folder of mode
// 0700 keeps every file below it from other users, whatever the files' own modes.

#include <filesystem>
#include <string>

#include "platform/framework/error.h"

namespace fw::gtk {

struct EngineFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// The two folders for the application identifier (not empty). Creates nothing.
EngineFolders engine_folders(const std::string& identifier);

// Makes the folder with mode 0700, and its missing parents with 0700 as the base-directory rules
// ask of a program that creates them; gives a folder that exists already (an earlier version
// made it 0755) mode 0700. Parents that exist are left as they are. Error (Refused) naming the
// folder and the reason when it cannot be made, is no folder, or its mode cannot be set.
[[nodiscard]] Result<void> make_private_folder(const std::filesystem::path& folder);

}  // namespace fw::gtk
