#pragma once

// Fetching an update's package. Blocks the calling thread until the package is whole or the
// download has failed; the HTTP client bounds every wait.

#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/result.h"
#include "platform/updater/available_update.h"
#include "platform/updater/update_error.h"

namespace updater {

// Called on the downloading thread for each received piece (its length), then once at the end.
using ChunkCallback = std::function<void(std::size_t)>;
using FinishCallback = std::function<void()>;

// The package bytes from the update's download address. Errors: the HTTP client's texts; a status
// outside 200 to 299 is "Download request failed with status: 404 Not Found" (number and reason).
[[nodiscard]] base::Result<std::string, UpdateError> download_update(
    const AvailableUpdate& update, const ChunkCallback& on_chunk, const FinishCallback& on_finish);

}  // namespace updater
