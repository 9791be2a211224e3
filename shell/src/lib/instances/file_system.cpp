#include "shell/src/lib/instances/file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/base/unique_fd.h"

namespace brindlemoor {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code not_a_regular_file() { return std::make_error_code(std::errc::not_supported); }

class RealFileSystem final : public FileSystem {
 public:
  FsResult<std::string> read_file(const std::filesystem::path& path) override {
    // 1. NOTE: only a regular file is opened at all. Opening a named pipe waits for a writer, and
    //    reading a device (a link to /dev/zero) never ends; both are refused like an unreadable
    //    file. The look before the open spares devices the open's side effects; the open itself
    //    cannot wait, and what it opened is looked at again, since the entry may change between.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return base::unexpected(last_error());
    if (!S_ISREG(info.st_mode)) return base::unexpected(not_a_regular_file());
    base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return base::unexpected(last_error());
    if (::fstat(fd.get(), &info) != 0) return base::unexpected(last_error());
    if (!S_ISREG(info.st_mode)) return base::unexpected(not_a_regular_file());
    // 2. No real file comes near the limit; one beyond it is refused before it is read.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxReadBytes) {
      return base::unexpected(std::make_error_code(std::errc::file_too_large));
    }
    // 3. Straight into the text, sized from the file's length, so that a large store is not
    //    copied through a buffer and grown step by step. A file that grows meanwhile is read up
    //    to the limit and one byte more, which refuses it.
    std::string content(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
      if (used == content.size()) {
        if (content.size() > kMaxReadBytes) {
          return base::unexpected(std::make_error_code(std::errc::file_too_large));
        }
        content.resize(std::min<std::size_t>(content.size() * 2, kMaxReadBytes + 1));
      }
      const ssize_t n = ::read(fd.get(), content.data() + used, content.size() - used);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        return base::unexpected(last_error());
      }
      used += static_cast<std::size_t>(n);
    }
    content.resize(used);
    return content;
  }

  FsResult<void> make_dirs(const std::filesystem::path& dir) override {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return base::unexpected(error);
    return {};
  }

  FsResult<NewFile> create_unique(const std::filesystem::path& dir,
                                  std::string_view prefix) override {
    // O_EXCL makes the name ours; a clash with a file left by someone else only costs a retry.
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[9];
      std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(base::random_u32()));
      std::filesystem::path path = dir / (std::string(prefix) + suffix);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return NewFile{fd, std::move(path)};
      if (errno != EEXIST) return base::unexpected(last_error());
    }
    return base::unexpected(std::make_error_code(std::errc::file_exists));
  }

  FsResult<void> write_all(int fd, std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return base::unexpected(last_error());
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }

  FsResult<void> sync(int fd) override {
    if (::fsync(fd) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<void> close(int fd) override {
    // Linux releases the descriptor even when close reports an error: never retry it.
    if (::close(fd) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<void> rename(const std::filesystem::path& from,
                        const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<void> remove(const std::filesystem::path& path) override {
    if (::unlink(path.c_str()) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<void> sync_dir(const std::filesystem::path& dir) override {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return base::unexpected(last_error());
    const bool synced = ::fsync(fd) == 0;
    const std::error_code error = last_error();
    ::close(fd);
    if (!synced) return base::unexpected(error);
    return {};
  }

  FsResult<EntryInfo> entry_info(const std::filesystem::path& path) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return base::unexpected(last_error());
    EntryInfo entry;
    if (S_ISREG(info.st_mode)) {
      entry.type = EntryInfo::Type::Regular;
    } else if (S_ISDIR(info.st_mode)) {
      entry.type = EntryInfo::Type::Directory;
    } else if (S_ISLNK(info.st_mode)) {
      entry.type = EntryInfo::Type::Link;
    }
    entry.mode = info.st_mode & 07777;
    entry.owner = info.st_uid;
    entry.group = info.st_gid;
    return entry;
  }

  FsResult<std::filesystem::path> read_link(const std::filesystem::path& path) override {
    std::string target(256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) return base::unexpected(last_error());
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        return std::filesystem::path(target);
      }
      target.resize(target.size() * 2);  // possibly cut: ask again with more room
    }
  }

  FsResult<void> check_writable(const std::filesystem::path& path) override {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      return base::unexpected(last_error());
    }
    return {};
  }

  FsResult<void> set_owner(int fd, uid_t owner, gid_t group) override {
    if (::fchown(fd, owner, group) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<void> set_mode(int fd, mode_t mode) override {
    if (::fchmod(fd, mode) != 0) return base::unexpected(last_error());
    return {};
  }

  FsResult<int> create_new(const std::filesystem::path& path) override {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return base::unexpected(last_error());
    return fd;
  }

  FsResult<std::vector<std::string>> list_names(const std::filesystem::path& dir) override {
    DIR* stream = ::opendir(dir.c_str());
    if (stream == nullptr) return base::unexpected(last_error());
    std::vector<std::string> names;
    for (;;) {
      errno = 0;  // readdir tells the end from an error only by errno
      const dirent* entry = ::readdir(stream);
      if (entry == nullptr) break;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const std::error_code error = errno != 0 ? last_error() : std::error_code{};
    ::closedir(stream);
    if (error) return base::unexpected(error);
    return names;
  }
};

}  // namespace

FileSystem& real_file_system() {
  static RealFileSystem files;
  return files;
}

FsResult<std::string> read_text_file(FileSystem& files, const std::filesystem::path& path) {
  FsResult<std::string> content = files.read_file(path);
  if (content && !base::is_valid_utf8(*content)) {
    return base::unexpected(std::make_error_code(std::errc::illegal_byte_sequence));
  }
  return content;
}

}  // namespace brindlemoor
