#include "platform/updater/install_update.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace updater {
namespace {

constexpr std::string_view kFolderPattern = "brindlemoor-update-XXXXXX";
constexpr std::string_view kInstallerName = "installer";

UpdateError os_error(std::string_view what, int error) {
  return UpdateError{std::string(what) + ": " + std::strerror(error)};
}

// A new folder only this user may enter (mkdtemp makes it 0700).
base::Result<std::filesystem::path, UpdateError> make_private_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path base = tmpdir && *tmpdir ? tmpdir : "/tmp";
  std::string pattern = (base / kFolderPattern).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return base::unexpected(os_error("Could not make a folder for the update", errno));
  }
  return std::filesystem::path(pattern);
}

base::Result<void, UpdateError> write_executable(const std::filesystem::path& path,
                                                 std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return base::unexpected(os_error("Could not write the update", errno));
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      return base::unexpected(os_error("Could not write the update", error));
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return base::unexpected(os_error("Could not write the update", errno));
  return {};
}

}  // namespace

std::vector<std::string> installer_arguments(InstallMode mode) {
  switch (mode) {
    case InstallMode::Passive:
      return {"--passive"};
    case InstallMode::Quiet:
      return {"--quiet"};
    case InstallMode::BasicUi:
      return {};
  }
  return {};
}

base::Result<void, UpdateError> install_update(std::span<const std::uint8_t> package,
                                               const DownloadSettings& settings) {
  // 1. The package as an executable file in a folder of our own.
  auto folder = make_private_folder();
  if (!folder) return base::unexpected(std::move(folder).error());
  const std::filesystem::path installer = *folder / kInstallerName;
  if (auto written = write_executable(installer, package); !written) {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return base::unexpected(std::move(written).error());
  }

  // 2. Started on its own; it replaces the program while this process is gone.
  auto started = settings.services.process->start_detached(
      installer, installer_arguments(settings.install_mode));
  if (!started) {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return base::unexpected(UpdateError{"Could not start the installer: " + started.error()});
  }

  // 3. The installer runs; this process ends at once.
  settings.services.process->end_process(0);
  base::panic("the process went on after it was ended");
}

}  // namespace updater
