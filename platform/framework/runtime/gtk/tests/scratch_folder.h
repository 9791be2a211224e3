#pragma once

// A real-window test program leaves nothing behind. The engine's helper processes (web, network)
// write into the data and cache folders until they have ended, which is after the test program's
// own work is done; so a folder removed by the test program itself comes back. Instead, the tests
// run in a child process whose HOME, XDG folders and TMPDIR all lie in one fresh folder below the
// system's temporary folder. The parent waits until that child and every process it left behind
// (adopted as their subreaper) have ended, then removes the folder and exits with the child's
// code. Pictures that a failed test keeps for a person go to the build tree, not into this folder.

#include <filesystem>

namespace fw::gtk::testing {

// Makes sure that this process runs inside a scratch folder and returns the folder. The first call
// in a test program makes the folder and runs the program again (same arguments) as its child; in
// the parent it never returns. In that child, and in every process started from it, it returns at
// once. Safe at any point, also after threads have started. `also_remove`, when given, is a folder
// that the parent made before the call and removes at the end too.
std::filesystem::path enter_scratch_folder(const std::filesystem::path& also_remove = {});

}  // namespace fw::gtk::testing
