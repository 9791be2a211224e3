#include "shell/src/lib/instances/atomic_write.h"

#include <string>

namespace brindlemoor {
namespace {

// As many links as the system itself follows in one path before it gives up (ELOOP).
constexpr int kMaxLinks = 40;
constexpr std::size_t kRandomDigits = 8;

base::Unexpected<WriteFailure> fail(WriteStep step, std::error_code error) {
  return base::unexpected(WriteFailure{step, error});
}

// "." + name + "."; built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about
// "." + std::string(...).
std::string temporary_prefix(const std::filesystem::path& file) {
  std::string prefix = ".";
  prefix.append(file.filename().string()).append(".");
  return prefix;
}

bool is_temporary_name(std::string_view entry, std::string_view prefix) {
  if (entry.size() != prefix.size() + kRandomDigits || !entry.starts_with(prefix)) return false;
  for (char c : entry.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

struct Resolved {
  std::filesystem::path file;
  std::optional<EntryInfo> existing;
};

// The entry at the end of the links from `dir`/`name`.
base::Result<Resolved, std::error_code> follow_links(FileSystem& files,
                                                     const std::filesystem::path& dir,
                                                     std::string_view name) {
  std::filesystem::path current = dir / name;
  for (int links = 0;; ++links) {
    FsResult<EntryInfo> info = files.entry_info(current);
    if (!info) {
      if (info.error() == std::errc::no_such_file_or_directory) return Resolved{current, {}};
      return base::unexpected(info.error());
    }
    if (info->type != EntryInfo::Type::Link) return Resolved{current, *info};
    if (links == kMaxLinks) {
      return base::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    }
    FsResult<std::filesystem::path> target = files.read_link(current);
    if (!target) return base::unexpected(target.error());
    current = target->is_absolute() ? *target : current.parent_path() / *target;
  }
}

}  // namespace

base::Result<ReplaceTarget, WriteFailure> find_replace_target(FileSystem& files,
                                                              const std::filesystem::path& dir,
                                                              std::string_view name) {
  // 1. NOTE: a link is followed to its end, so that the file it names gets the new content and
  //    the link (a store kept among other settings elsewhere) stays a link.
  auto resolved = follow_links(files, dir, name);
  if (!resolved) return fail(WriteStep::Resolve, resolved.error());
  if (resolved->existing) {
    const EntryInfo& existing = *resolved->existing;
    // 2. NOTE: only a regular file is replaced; a named pipe, a device, a socket or a folder under
    //    the name is something the user put there on purpose, and stays.
    if (existing.type != EntryInfo::Type::Regular) {
      return fail(WriteStep::Check, std::make_error_code(std::errc::not_supported));
    }
    // 3. NOTE: the rename needs only the folder's permission; a file that the user made
    //    read-only, or that belongs to someone else, would be replaced all the same without this
    //    check. The superuser may write any file, so a file without any write bit is the user's
    //    word that it stays as it is, whoever runs the program.
    if ((existing.mode & 0222) == 0) {
      return fail(WriteStep::Check, std::make_error_code(std::errc::permission_denied));
    }
    if (auto writable = files.check_writable(resolved->file); !writable) {
      return fail(WriteStep::Check, writable.error());
    }
  }
  return ReplaceTarget{std::move(resolved->file), resolved->existing};
}

base::Result<void, WriteFailure> replace_file(FileSystem& files, const ReplaceTarget& target,
                                              std::string_view content) {
  // 1. A new file beside the target, so that the rename stays within one file system.
  const std::filesystem::path folder = target.file.parent_path();
  FsResult<NewFile> created = files.create_unique(folder, temporary_prefix(target.file));
  if (!created) return fail(WriteStep::Create, created.error());
  const NewFile temp = std::move(created).value();

  // On failure it goes away again. Removal errors are not looked at: nothing more can be done
  // about a file that cannot be removed.
  const auto abandon = [&](WriteStep step, std::error_code error, bool open) {
    if (open) (void)files.close(temp.fd);
    (void)files.remove(temp.path);
    return fail(step, error);
  };

  // 2. The old file's owner, group and mode, so that the replacement changes the content only.
  //    Each is set only where it differs: a file system without owners accepts what it already has.
  if (target.existing) {
    FsResult<EntryInfo> made = files.entry_info(temp.path);
    if (!made) return abandon(WriteStep::Permissions, made.error(), true);
    const EntryInfo& old = *target.existing;
    if (made->owner != old.owner || made->group != old.group) {
      if (auto owned = files.set_owner(temp.fd, old.owner, old.group); !owned) {
        return abandon(WriteStep::Permissions, owned.error(), true);
      }
    }
    // After the owner: changing it may clear set-id bits.
    if (made->mode != (old.mode & 0777)) {
      if (auto moded = files.set_mode(temp.fd, old.mode & 0777); !moded) {
        return abandon(WriteStep::Permissions, moded.error(), true);
      }
    }
  }

  // 3. Everything into it and onto the disk.
  if (auto written = files.write_all(temp.fd, content); !written) {
    return abandon(WriteStep::Write, written.error(), true);
  }
  if (auto synced = files.sync(temp.fd); !synced) {
    return abandon(WriteStep::Sync, synced.error(), true);
  }
  if (auto closed = files.close(temp.fd); !closed) {
    return abandon(WriteStep::Close, closed.error(), false);
  }

  // 4. The rename is the moment the new content takes the old one's place.
  if (auto renamed = files.rename(temp.path, target.file); !renamed) {
    return abandon(WriteStep::Rename, renamed.error(), false);
  }

  // 5. Make the rename itself durable; the file is already in place whatever this answers.
  (void)files.sync_dir(folder);
  return {};
}

base::Result<void, WriteFailure> write_file_atomically(FileSystem& files,
                                                       const std::filesystem::path& dir,
                                                       std::string_view name,
                                                       std::string_view content) {
  auto target = find_replace_target(files, dir, name);
  if (!target) return base::unexpected(target.error());
  return replace_file(files, *target, content);
}

void remove_stale_temporaries(FileSystem& files, const std::filesystem::path& dir,
                              std::string_view name) {
  auto resolved = follow_links(files, dir, name);
  if (!resolved) return;
  const std::filesystem::path folder = resolved->file.parent_path();
  const std::string prefix = temporary_prefix(resolved->file);
  FsResult<std::vector<std::string>> names = files.list_names(folder);
  if (!names) return;
  for (const std::string& entry : *names) {
    if (is_temporary_name(entry, prefix)) (void)files.remove(folder / entry);
  }
}

}  // namespace brindlemoor
