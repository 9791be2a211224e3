#include "platform/updater/download_update.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"
#include "platform/updater/status_text.h"

namespace updater {
namespace {

constexpr const char* kInstallerName = "installer";

UpdateError write_error(int error) {
  return UpdateError{std::string("Could not write the update: ") + std::strerror(error)};
}

// The installer file while it is written; closed when destroyed.
class InstallerFile {
 public:
  explicit InstallerFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700)) {}

  bool is_open() const { return fd_.get() >= 0; }
  // Writes all of `bytes`; false (with the system's error kept) when it cannot.
  bool write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) {
        error_ = errno;
        return false;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }
  // The written file open for reading only, then the writing descriptor closed: the installer
  // can only be started once nothing holds it open for writing. The file is reopened through the
  // descriptor, not its name, so it is the file just written. None (with the error kept) when
  // either step fails.
  base::UniqueFd finish() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    base::UniqueFd reading(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
    if (reading.get() < 0) {
      error_ = errno;
      return {};
    }
    if (::close(fd_.release()) != 0) {
      error_ = errno;
      return {};
    }
    return reading;
  }
  int error() const { return error_; }

 private:
  base::UniqueFd fd_;
  int error_ = 0;
};

}  // namespace

base::Result<DownloadedPackage, UpdateError> download_update(const AvailableUpdate& update,
                                                             const ChunkCallback& on_chunk,
                                                             const FinishCallback& on_finish) {
  const DownloadSettings& settings = update.download;
  // 1. A private folder in the updates folder, and the file the package goes into.
  if (settings.updates_folder.empty()) {
    return base::unexpected(UpdateError{
        "Could not find a folder for the update: neither $XDG_STATE_HOME nor $HOME names one"});
  }
  auto folder = InstallFolder::make(settings.updates_folder);
  if (!folder) return base::unexpected(std::move(folder).error());
  const std::filesystem::path installer = folder->path() / kInstallerName;
  InstallerFile file(installer);
  if (!file.is_open()) return base::unexpected(write_error(errno));

  // 2. The body goes to the file as it arrives, never more than the limit.
  auto client = settings.services.http();
  if (!client) return base::unexpected(UpdateError{http_error_text(client.error())});
  HttpRequest request;
  request.url = update.download_url.href();
  request.headers = settings.extra_headers;
  request.headers.emplace_back("Accept", "application/octet-stream");
  request.time_limit = settings.limits.time_limit;
  request.max_body_bytes = settings.limits.max_bytes;
  request.body_sink = [&](std::span<const std::uint8_t> piece) {
    if (!file.write(piece)) return false;
    if (on_chunk) on_chunk(piece.size());
    return true;
  };
  auto response = (*client)->get(request);

  // 3. The failures; the folder goes with everything written so far.
  if (!response && file.error() != 0) return base::unexpected(write_error(file.error()));
  if (!response && response.error().kind == HttpError::Kind::TooLarge) {
    return base::unexpected(UpdateError{"The update package is larger than " +
                                        std::to_string(settings.limits.max_bytes) + " bytes"});
  }
  if (!response) return base::unexpected(UpdateError{http_error_text(response.error())});
  if (response->status < 200 || response->status > 299) {
    return base::unexpected(
        UpdateError{"Download request failed with status: " + status_text(response->status)});
  }
  base::UniqueFd written = file.finish();
  if (written.get() < 0) return base::unexpected(write_error(file.error()));
  if (on_finish) on_finish();
  return DownloadedPackage{std::move(*folder), installer, std::move(written)};
}

}  // namespace updater
