#include "platform/updater/program_file.h"

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {
namespace {

// What the kernel appends to the link of a program whose file is gone.
constexpr std::string_view kDeletedMark = " (deleted)";

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether a list of the package manager names `program`.
bool listed_by_package_manager(const std::filesystem::path& program,
                               const std::filesystem::path& package_lists) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(package_lists, error)) {
    if (entry.path().extension() != ".list") continue;
    std::ifstream list(entry.path());
    for (std::string line; std::getline(list, line);) {
      if (line == program.native()) return true;
    }
  }
  return false;
}

bool writable(const std::filesystem::path& path, int mode) {
  // The installer runs with this process's effective ids.
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

}  // namespace

base::Result<std::filesystem::path, UpdateError> running_program_file(
    const std::filesystem::path& program_link) {
  std::error_code error;
  const std::filesystem::path named = std::filesystem::read_symlink(program_link, error);
  if (error) return base::unexpected(UpdateError{error.message()});
  // The path must still lead to the very file that runs: after a package upgrade or a removal it
  // leads elsewhere or nowhere, and the link carries the kernel's mark.
  struct stat running {};
  struct stat at_path {};
  if (::stat(program_link.c_str(), &running) != 0 || ::stat(named.c_str(), &at_path) != 0 ||
      !same_file(running, at_path)) {
    std::string shown = named.string();
    if (shown.ends_with(kDeletedMark)) shown.resize(shown.size() - kDeletedMark.size());
    return base::unexpected(UpdateError{"The program file " + shown +
                                        " was replaced or removed while the program ran; start "
                                        "the program again"});
  }
  return named;
}

std::optional<UpdateError> in_place_install_refusal(const std::filesystem::path& program,
                                                    const std::filesystem::path& package_lists) {
  // 1. The package manager would put its own version back, and says which files are its own.
  if (listed_by_package_manager(program, package_lists)) {
    return UpdateError{"The program file " + program.string() +
                       " belongs to the system's package manager"};
  }
  // 2. An installer puts the new file in place of the old one: it must be allowed to write both
  //    the file and its folder.
  if (!writable(program, W_OK) || !writable(program.parent_path(), W_OK | X_OK)) {
    return UpdateError{"The program file " + program.string() + " cannot be replaced by this user"};
  }
  return std::nullopt;
}

}  // namespace updater
