#include "platform/base/private_folder.h"

#include <cerrno>

#include <sys/stat.h>

namespace base {

Result<void, std::error_code> make_private_folders(const std::filesystem::path& folder) {
  // From the top down, so that each folder is private from the moment it exists.
  std::filesystem::path made;
  for (const std::filesystem::path& part : folder) {
    made /= part;
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    const int failure = errno;
    // A folder that exists (or a link to one) stays as it is.
    struct stat info {};
    if (failure == EEXIST && ::stat(made.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return unexpected(
        std::error_code(failure == EEXIST ? ENOTDIR : failure, std::generic_category()));
  }
  return {};
}

}  // namespace base
