#include "platform/updater/download_and_install.h"

#include "platform/updater/install_update.h"
#include "platform/updater/minisign_signature.h"
#include "platform/updater/program_file.h"

namespace updater {

base::Result<void, UpdateError> download_and_install(const AvailableUpdate& update,
                                                     const ChunkCallback& on_chunk,
                                                     const FinishCallback& on_finish) {
  // 1. Nothing to download for a program that the installer could not replace.
  const DownloadSettings& settings = update.download;
  if (auto refused =
          in_place_install_refusal(settings.program, settings.services.places.package_lists)) {
    return base::unexpected(std::move(*refused));
  }
  // 2. The package, in a folder that no web process sees.
  auto package = download_update(update, on_chunk, on_finish);
  if (!package) return base::unexpected(std::move(package).error());
  // 3. The file that is checked is the file that is started: both go through one descriptor.
  if (auto verified = verify_minisign_signature_of_descriptor(package->file.get(), update.signature,
                                                              settings.public_key);
      !verified) {
    return verified;
  }
  return install_update(*package, settings);
}

}  // namespace updater
