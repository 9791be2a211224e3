#include "platform/updater/download_and_install.h"

#include "platform/updater/install_update.h"
#include "platform/updater/minisign_signature.h"

namespace updater {

base::Result<void, UpdateError> download_and_install(const AvailableUpdate& update,
                                                     const ChunkCallback& on_chunk,
                                                     const FinishCallback& on_finish) {
  auto package = download_update(update, on_chunk, on_finish);
  if (!package) return base::unexpected(std::move(package).error());
  // The file that is checked is the file that is started; nobody else may write in its folder.
  if (auto verified = verify_minisign_signature_of_file(package->installer, update.signature,
                                                        update.download.public_key);
      !verified) {
    return verified;
  }
  return install_update(*package, update.download);
}

}  // namespace updater
