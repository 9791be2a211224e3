#pragma once

// The file-system calls of the instance store, behind one interface so that tests can make any
// single call fail and see what the store does then.
//
// Errors are the operating system's error codes. The real implementation keeps no state and may
// be used from any thread; a file descriptor belongs to whoever created it until `close`.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

#include "platform/base/result.h"

namespace brindlemoor {

// The most that read_file reads: far beyond any real list of instances (10,000 of them take about a
// megabyte), yet a size that the program can hold.
inline constexpr std::size_t kMaxReadBytes = std::size_t{64} << 20;

template <class T>
using FsResult = base::Result<T, std::error_code>;

// A new file open for writing, and where it is.
struct NewFile {
  int fd = -1;
  std::filesystem::path path;
};

// What a directory entry is, without following a symbolic link.
struct EntryInfo {
  enum class Type { Regular, Directory, Link, Other };
  Type type = Type::Other;
  mode_t mode = 0;  // the permission bits (07777)
  uid_t owner = 0;
  gid_t group = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of the file (a symbolic link followed). Error when it is missing or cannot
  // be read; std::errc::not_supported when it is not a regular file (a named pipe, a device, a
  // socket, a folder), which is never opened in a way that could wait; std::errc::file_too_large
  // beyond kMaxReadBytes.
  [[nodiscard]] virtual FsResult<std::string> read_file(const std::filesystem::path& path) = 0;
  // The folder and all its missing parents exist afterwards, or an error.
  [[nodiscard]] virtual FsResult<void> make_dirs(const std::filesystem::path& dir) = 0;
  // Creates a new empty file in `dir` whose name is `prefix` followed by random characters,
  // never one that exists already. The mode follows the process's umask.
  [[nodiscard]] virtual FsResult<NewFile> create_unique(const std::filesystem::path& dir,
                                                        std::string_view prefix) = 0;
  // Writes every byte, or an error.
  [[nodiscard]] virtual FsResult<void> write_all(int fd, std::string_view bytes) = 0;
  // Asks the system to put the file's content on the disk.
  [[nodiscard]] virtual FsResult<void> sync(int fd) = 0;
  // Closes the descriptor; it is gone afterwards even on an error.
  [[nodiscard]] virtual FsResult<void> close(int fd) = 0;
  // Puts `from` in the place of `to` in one step, replacing a file that is there.
  [[nodiscard]] virtual FsResult<void> rename(const std::filesystem::path& from,
                                              const std::filesystem::path& to) = 0;
  [[nodiscard]] virtual FsResult<void> remove(const std::filesystem::path& path) = 0;
  // Asks the system to put the folder's entries (a rename in it) on the disk.
  [[nodiscard]] virtual FsResult<void> sync_dir(const std::filesystem::path& dir) = 0;
  // The entry itself, a symbolic link not followed. ENOENT when nothing has the name.
  [[nodiscard]] virtual FsResult<EntryInfo> entry_info(const std::filesystem::path& path) = 0;
  // What a symbolic link points at, as it is written in the link.
  [[nodiscard]] virtual FsResult<std::filesystem::path> read_link(
      const std::filesystem::path& path) = 0;
  // Succeeds when this process may write the file, as the system judges it for the process's
  // effective user and groups (EACCES, EROFS, ... otherwise).
  [[nodiscard]] virtual FsResult<void> check_writable(const std::filesystem::path& path) = 0;
  // Gives an open file another owner and group; only the superuser may give it away.
  [[nodiscard]] virtual FsResult<void> set_owner(int fd, uid_t owner, gid_t group) = 0;
  // Gives an open file these permission bits.
  [[nodiscard]] virtual FsResult<void> set_mode(int fd, mode_t mode) = 0;
  // Creates `path` as a new empty file open for writing, readable and writable by the owner
  // only; EEXIST when any entry has the name (a symbolic link is not followed).
  [[nodiscard]] virtual FsResult<int> create_new(const std::filesystem::path& path) = 0;
  // The names in a folder, in no particular order.
  [[nodiscard]] virtual FsResult<std::vector<std::string>> list_names(
      const std::filesystem::path& dir) = 0;
};

// The operating system's file system.
FileSystem& real_file_system();

// The whole content of the file as UTF-8 text, a byte-order mark kept. Error when the file is
// missing, cannot be read, or is not valid UTF-8 (std::errc::illegal_byte_sequence).
[[nodiscard]] FsResult<std::string> read_text_file(FileSystem& files,
                                                   const std::filesystem::path& path);

}  // namespace brindlemoor
