#pragma once

// Replacing a file so that it is never seen cut short: the new content goes to a temporary file
// in the same folder, which is flushed to the disk, closed and then renamed over the old file.
// A failure at any step removes the temporary file and leaves the old file as it was.
//
// Threading: as safe as the FileSystem given; two replacements of one file at the same time end
// with one of the two contents, whole.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/base/result.h"
#include "shell/src/lib/instances/file_system.h"

namespace brindlemoor {

// The step at which a replacement stopped.
enum class WriteStep { Create, Write, Sync, Close, Rename };

struct WriteFailure {
  WriteStep step = WriteStep::Create;
  std::error_code error;
};

// Writes `content` as the file `name` in `dir` (which must exist). The temporary file is named
// "." + name + "." and random characters. Once the rename has succeeded the new file is in place;
// a failure to flush the folder after it is not reported.
[[nodiscard]] base::Result<void, WriteFailure> write_file_atomically(
    FileSystem& files, const std::filesystem::path& dir, std::string_view name,
    std::string_view content);

}  // namespace brindlemoor
