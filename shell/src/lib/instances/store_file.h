#pragma once

// Loading and saving the Store in its folder: "instances.json", and the take-over of the single
// address of the older file "address.txt" when "instances.json" is missing or unusable.
//
// Neither operation ever fails towards its caller: persistence must not stop or interrupt the
// user, so every read or write failure is absorbed here and the program goes on with what could
// be read, at worst with no instances. "address.txt" is only ever read.
//
// Threading: the caller serialises saves of one folder (the store lock does); loading runs once
// at start-up before the Store is shared.

#include <filesystem>
#include <optional>

#include "platform/base/result.h"
#include "shell/src/lib/instances/atomic_write.h"
#include "shell/src/lib/instances/file_system.h"
#include "shell/src/lib/instances/store.h"
#include "shell/src/lib/instances/store_dir.h"

namespace fw {
class ApplicationHandle;
}

namespace brindlemoor {

inline constexpr const char* kStoreFileName = "instances.json";
inline constexpr const char* kLegacyAddressFileName = "address.txt";
// A refused store file is kept as "instances.json.refused", then "instances.json.refused-2", ...
inline constexpr const char* kRefusedSuffix = ".refused";
inline constexpr int kMaxKeptCopies = 1000;

// The load logic over a known folder (nothing: no folder could be found, so no file is touched).
// First removes the temporary files of saves cut short. Reads "instances.json" and repairs
// `active`; when that file is missing, unreadable, not UTF-8 or refused, starts from the empty
// Store and takes over "address.txt" (without a byte-order mark at its start) through the address
// rules, saving only when that succeeded.
[[nodiscard]] Store load_store_in(const std::optional<std::filesystem::path>& dir,
                                  FileSystem& files);

// load_store_in over the application's store folder and the real file system.
[[nodiscard]] Store load_store(const fw::ApplicationHandle& app);

// Writes the Store as "instances.json" in `dir`, creating the folder and its parents first (a
// failure there is ignored: the write then fails on its own if it must). The old file is
// replaced whole or not at all, and not when this process may not write it (see atomic_write.h).
// Before a file that loading would refuse (or cannot read) is replaced, its bytes are kept in
// `dir` under the first free name of "instances.json.refused", "instances.json.refused-2", ...,
// with its permission bits; no existing entry is ever written over, and bytes kept before are not
// kept twice. When they cannot be kept, the save stops at WriteStep::Keep.
void save_store(const std::filesystem::path& dir, const Store& store);

// save_store over the given file system, telling how it ended.
[[nodiscard]] base::Result<void, WriteFailure> save_store_with(FileSystem& files,
                                                               const std::filesystem::path& dir,
                                                               const Store& store);

}  // namespace brindlemoor
