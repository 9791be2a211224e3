#pragma once

// Replacing a file so that it is never seen cut short: the new content goes to a temporary file
// in the same folder, which is flushed to the disk, closed and then renamed over the old file.
// A failure at any step removes the temporary file and leaves the old file as it was.
//
// The replacement respects what the user set on the old file: one this process may not write, or
// one without any write bit, is left alone, and so is anything but a regular file; the new file
// gets the old one's permission bits, owner and group (or the replacement stops); and through a
// symbolic link the link's final target is replaced, in the target's folder, so that the link
// stays.
//
// Threading: as safe as the FileSystem given; two replacements of one file at the same time end
// with one of the two contents, whole.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/base/result.h"
#include "shell/src/lib/instances/file_system.h"

namespace brindlemoor {

// The step at which a replacement stopped.
enum class WriteStep {
  Resolve,      // a symbolic link on the way could not be followed
  Check,        // the old file may not be written by this process
  Keep,         // the caller's own step before the replacement (see save_store_with)
  Create,       // no temporary file
  Permissions,  // the old file's owner, group or mode could not be given to the new one
  Write,
  Sync,
  Close,
  Rename
};

struct WriteFailure {
  WriteStep step = WriteStep::Create;
  std::error_code error;
};

// The file that a replacement of `name` in a folder puts its new content in place of.
struct ReplaceTarget {
  std::filesystem::path file;         // the name itself, or the final target of its links
  std::optional<EntryInfo> existing;  // what stands there now; nothing when no entry does
};

// Follows symbolic links from `dir`/`name` (at most 40 of them; a relative link counts from its
// own folder) and checks that an entry found at the end may be replaced: a regular file with at
// least one write bit that this process may write. Fails at Resolve (a link cannot be read, or too
// many) or Check (std::errc::not_supported for anything but a regular file, EACCES for a file
// without a write bit, for the superuser too, and what the system answers otherwise).
[[nodiscard]] base::Result<ReplaceTarget, WriteFailure> find_replace_target(
    FileSystem& files, const std::filesystem::path& dir, std::string_view name);

// Puts `content` in place of `target.file`. The temporary file, named "." + the target's name +
// "." and 8 hexadecimal digits, is made in the target's folder (which must exist) with the mode of
// the process's umask when nothing stood there, else with the old file's permission bits, owner
// and group. Once the rename has succeeded the new file is in place; a failure to flush the folder
// after it is not reported.
[[nodiscard]] base::Result<void, WriteFailure> replace_file(FileSystem& files,
                                                            const ReplaceTarget& target,
                                                            std::string_view content);

// find_replace_target, then replace_file.
[[nodiscard]] base::Result<void, WriteFailure> write_file_atomically(
    FileSystem& files, const std::filesystem::path& dir, std::string_view name,
    std::string_view content);

// Removes the temporary files that replacements of `dir`/`name` cut short by a crash or a kill
// have left in the target's folder. Only names of exactly the temporary form go; every error is
// ignored. Not while this process or another one replaces the same file.
void remove_stale_temporaries(FileSystem& files, const std::filesystem::path& dir,
                              std::string_view name);

}  // namespace brindlemoor
