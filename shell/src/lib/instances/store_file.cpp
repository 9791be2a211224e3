#include "shell/src/lib/instances/store_file.h"

#include <string>

#include "shell/src/lib/instances/address_rules.h"
#include "shell/src/lib/instances/store_reader.h"
#include "shell/src/lib/instances/store_writer.h"

namespace brindlemoor {
Store load_store_in(const std::optional<std::filesystem::path>& dir, FileSystem& files) {
  // 1. Without a folder there is nothing to read, and nothing is written.
  if (!dir) return Store{};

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
  if (add_instance_to_store(store, "", *address)) {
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
  //    full disk or a crash leaves the previous content whole instead of a cut file.
  return write_file_atomically(files, dir, kStoreFileName, text);
}

}  // namespace brindlemoor
