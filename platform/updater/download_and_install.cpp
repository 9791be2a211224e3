#include "platform/updater/download_and_install.h"

#include "platform/updater/install_update.h"
#include "platform/updater/minisign_signature.h"

namespace updater {

base::Result<void, UpdateError> download_and_install(const AvailableUpdate& update,
                                                     const ChunkCallback& on_chunk,
                                                     const FinishCallback& on_finish) {
  auto package = download_update(update, on_chunk, on_finish);
  if (!package) return base::unexpected(std::move(package).error());
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package->data()),
                                            package->size());
  if (auto verified =
          verify_minisign_signature(bytes, update.signature, update.download.public_key);
      !verified) {
    return verified;
  }
  return install_update(bytes, update.download);
}

}  // namespace updater
