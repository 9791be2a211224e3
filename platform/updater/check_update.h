#pragma once

// The manifest exchange of one check: for each endpoint the request address with its placeholders
// filled in, one GET asking for JSON, the status rules, the manifest, and then the version rule
// and the choice of the package.
//
// Threading: blocks the calling thread for the exchange; any thread that may block.

#include <chrono>
#include <optional>

#include "platform/base/result.h"
#include "platform/updater/available_update.h"
#include "platform/updater/update_error.h"
#include "platform/updater/updater.h"

namespace updater {

// The largest manifest body read; a longer one counts as a body that cannot be read.
inline constexpr std::size_t kMaxManifestBytes = 8 * 1024 * 1024;
// The whole manifest exchange, redirects included, ends within this time (a send error).
inline constexpr std::chrono::minutes kManifestTimeLimit{2};

// No update (nothing), an update, or an error:
// - the client that cannot be made, an address that no longer parses after the placeholders,
//   a 2xx body that cannot be read or is not JSON ("error decoding response body for url (…)",
//   with the address the response came from) end the check at once;
// - status 204 is no update at once;
// - a send failure (the time limit included), a redirect that cannot be followed (one that
//   leaves https among them) or an invalid manifest is held, and the next endpoint is tried;
//   another status outside 200 to 299 finds nothing there;
// - after the last endpoint without a manifest: the held error, else "Could not fetch a valid
//   release JSON from the remote";
// - with a manifest: no update unless its version is newer; else the package for this build, or
//   the error naming the platform keys looked for.
[[nodiscard]] base::Result<std::optional<AvailableUpdate>, UpdateError> check_update(
    const Updater& updater);

}  // namespace updater
