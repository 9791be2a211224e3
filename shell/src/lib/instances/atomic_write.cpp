#include "shell/src/lib/instances/atomic_write.h"

#include <string>

namespace brindlemoor {
namespace {

base::Unexpected<WriteFailure> fail(WriteStep step, std::error_code error) {
  return base::unexpected(WriteFailure{step, error});
}

}  // namespace

base::Result<void, WriteFailure> write_file_atomically(FileSystem& files,
                                                       const std::filesystem::path& dir,
                                                       std::string_view name,
                                                       std::string_view content) {
  // 1. A new file beside the target, so that the rename stays within one file system.
  // Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about "." + std::string(...).
  std::string prefix = ".";
  prefix.append(name).append(".");
  FsResult<NewFile> created = files.create_unique(dir, prefix);
  if (!created) return fail(WriteStep::Create, created.error());
  const NewFile temp = std::move(created).value();

  // 2. Everything into it and onto the disk; on failure it goes away again. Removal errors are
  //    not looked at: nothing more can be done about a file that cannot be removed.
  const auto abandon = [&](WriteStep step, std::error_code error, bool open) {
    if (open) (void)files.close(temp.fd);
    (void)files.remove(temp.path);
    return fail(step, error);
  };
  if (auto written = files.write_all(temp.fd, content); !written) {
    return abandon(WriteStep::Write, written.error(), true);
  }
  if (auto synced = files.sync(temp.fd); !synced) {
    return abandon(WriteStep::Sync, synced.error(), true);
  }
  if (auto closed = files.close(temp.fd); !closed) {
    return abandon(WriteStep::Close, closed.error(), false);
  }

  // 3. The rename is the moment the new content takes the old one's place.
  if (auto renamed = files.rename(temp.path, dir / name); !renamed) {
    return abandon(WriteStep::Rename, renamed.error(), false);
  }

  // 4. Make the rename itself durable; the file is already in place whatever this answers.
  (void)files.sync_dir(dir);
  return {};
}

}  // namespace brindlemoor
