#include "shell/src/lib/instances/store_file.h"

#include <string>

#include "platform/base/text.h"
#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"

namespace brindlemoor {
namespace {

// The mode that FileSystem::create_new gives.
constexpr mode_t kNewFileMode = 0600;

base::Unexpected<WriteFailure> keep_failed(std::error_code error) {
  return base::unexpected(WriteFailure{WriteStep::Keep, error});
}

// True when the bytes are a store file that loading accepts.
bool is_usable_store(const std::string& bytes) {
  return base::is_valid_utf8(bytes) && read_store_text(bytes).has_value();
}

// The name of the n-th kept copy: "instances.json.refused", then "instances.json.refused-2", ...
std::string kept_copy_name(int n) {
  std::string name = std::string(kStoreFileName) + kRefusedSuffix;
  if (n > 1) name += "-" + std::to_string(n);
  return name;
}

// Writes the bytes as a new kept copy in `dir` with the given permission bits, unless a copy with
// the same bytes is there already. Never writes over any existing entry.
base::Result<void, WriteFailure> keep_copy(FileSystem& files, const std::filesystem::path& dir,
                                           const std::string& bytes, mode_t mode) {
  for (int n = 1; n <= kMaxKeptCopies; ++n) {
    const std::filesystem::path path = dir / kept_copy_name(n);
    // 1. A copy of these very bytes was kept before (an earlier save that stopped afterwards).
    if (FsResult<std::string> kept = files.read_file(path)) {
      if (*kept == bytes) return {};
      continue;
    }
    // 2. The first free name, taken only if nothing has it by now.
    FsResult<int> created = files.create_new(path);
    if (!created) {
      if (created.error() == std::errc::file_exists) continue;
      return keep_failed(created.error());
    }
    const int fd = *created;
    // 3. As private as the refused file was: it holds what the user wrote there.
    FsResult<void> done;
    if (mode != kNewFileMode) done = files.set_mode(fd, mode);
    if (done) done = files.write_all(fd, bytes);
    if (done) done = files.sync(fd);
    FsResult<void> closed = files.close(fd);
    if (done && !closed) done = base::unexpected(closed.error());
    if (!done) {
      (void)files.remove(path);
      return keep_failed(done.error());
    }
    (void)files.sync_dir(dir);
    return {};
  }
  return keep_failed(std::make_error_code(std::errc::file_exists));
}

// NOTE: loading does not tell a refusal to anyone, and the next save would replace the file: one
// typo in a hand-edited store would lose the whole list. So the bytes of a file that loading
// would not accept are kept beside it before it is first replaced.
base::Result<void, WriteFailure> keep_if_refused(FileSystem& files,
                                                 const std::filesystem::path& dir,
                                                 const ReplaceTarget& target) {
  // 1. What cannot be read cannot be kept, so it is not replaced either.
  FsResult<std::string> old = files.read_file(target.file);
  if (!old) return keep_failed(old.error());
  // 2. The common case: the file of the previous save.
  if (is_usable_store(*old)) return {};
  return keep_copy(files, dir, *old, target.existing->mode & 0777);
}

}  // namespace

Store load_store_in(const std::optional<std::filesystem::path>& dir, FileSystem& files) {
  // 1. Without a folder there is nothing to read, and nothing is written.
  if (!dir) return Store{};
  // What saves cut short by a crash left behind; the store is not being written at start-up.
  remove_stale_temporaries(files, *dir, kStoreFileName);

  // 2.-4. The store file, when it can be read and is accepted.
  if (FsResult<std::string> text = read_text_file(files, *dir / kStoreFileName)) {
    if (base::Result<Store, std::string> store = read_store_text(*text)) {
      repair_active(*store);
      return std::move(store).value();
    }
    // The reason of a refusal is for developers only; the take-over below decides.
  }

  // 5. Take-over: nothing from a refused store file survives.
  Store store;
  FsResult<std::string> address = read_text_file(files, *dir / kLegacyAddressFileName);
  if (!address) return store;

  // 6.-7. The whole text goes to the address rules, which trim it; save only what they took.
  //    NOTE: without the byte-order mark that an editor may have put at its start, as the store
  //    file is read: the rules would refuse the address that follows it.
  if (add_instance_to_store(store, "", base::without_byte_order_mark(*address))) {
    (void)save_store_with(files, *dir, store);
  }
  return store;
}

void save_store(const std::filesystem::path& dir, const Store& store) {
  (void)save_store_with(real_file_system(), dir, store);
}

base::Result<void, WriteFailure> save_store_with(FileSystem& files,
                                                 const std::filesystem::path& dir,
                                                 const Store& store) {
  // 1. The folder may not exist yet on a first start; if it cannot be made, step 3 says so.
  (void)files.make_dirs(dir);
  // 2. The whole text in memory first.
  const std::string text = write_store_text(store);
  // 3. NOTE: written beside the old file and renamed over it, so that a save cut short by a
  //    full disk or a crash leaves the previous content whole instead of a cut file. A file that
  //    the user may not write stays as it is.
  auto target = find_replace_target(files, dir, kStoreFileName);
  if (!target) return base::unexpected(target.error());
  // 4. A file that loading refuses is kept before it is replaced.
  if (target->existing) {
    if (auto kept = keep_if_refused(files, dir, *target); !kept) return kept;
  }
  return replace_file(files, *target, text);
}

}  // namespace brindlemoor
