#pragma once

// A store folder on a file system that is full, for the window tests of failed saves.
//
// As the superuser: a small memory file system mounted on the folder in a mount namespace of the
// calling thread's own (the main thread, before the program starts: every thread and process it
// starts later sees the same, and the mount goes with the process), with the given files in it and
// the rest taken by a filler file. Without that right: the folder made read-only instead, which
// stops every save as well.

#include <filesystem>
#include <map>
#include <string>

namespace brindlemoor::testing {

// Makes `folder` (which must not exist yet) with `files` (name → content) in it, full.
void make_full_folder(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& files);

// Gives the folder room again: the filler file goes, and the folder may be written.
void free_full_folder(const std::filesystem::path& folder);

}  // namespace brindlemoor::testing
