#include "shell/tests/full_folder.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace brindlemoor::testing {

namespace {

constexpr const char* kFiller = "filler";

// True when the folder is now a small memory file system of this thread's own.
bool mount_small_file_system(const std::filesystem::path& folder) {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted from here on reaches the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
}

}  // namespace

void make_full_folder(const std::filesystem::path& folder,
                      const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(folder);
  const bool mounted = mount_small_file_system(folder);
  for (const auto& [name, content] : files) {
    std::ofstream(folder / name, std::ios::binary) << content;
  }
  if (!mounted) {
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    return;
  }
  // Every free block taken: a write of anything new fails with "No space left on device".
  std::ofstream filler(folder / kFiller, std::ios::binary);
  const std::vector<char> block(4096, 'x');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
}

void free_full_folder(const std::filesystem::path& folder) {
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  std::error_code ignored;
  std::filesystem::remove(folder / kFiller, ignored);
}

}  // namespace brindlemoor::testing
