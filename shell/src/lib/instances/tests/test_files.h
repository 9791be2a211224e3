#pragma once

// Test helpers for the store's files: a private temporary folder, an environment variable set for
// a scope, a file system that passes every call to the real one except the one it is told to
// fail, and a way to run a test where file permissions bind.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/src/lib/instances/file_system.h"

namespace brindlemoor::test_support {

// A new empty folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One environment variable set (nullptr: unset) while the object lives; the old value comes
// back afterwards. Not for tests that run threads reading the environment meanwhile.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void apply(const char* value);

  const char* name_;
  std::optional<std::string> old_;
};

void write_file(const std::filesystem::path& path, std::string_view content);
// The file's bytes; absent when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);
// The names in a folder, sorted.
std::set<std::string> list_dir(const std::filesystem::path& dir);

// The user and group that permission tests run as when the tests run as the superuser.
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs `body` where file permissions bind. When this process is not the superuser, that is here:
// the body runs at once. As the superuser (as in CI), the body runs in a forked child that has
// given up the superuser's rights for kUnprivilegedId, with TMPDIR pointing at a fresh folder of
// that user; a failed expectation there, or a child that dies, fails the calling test. The body
// makes its own files (TempDir) and cannot reach the parent's private folders.
void run_without_privileges(const std::function<void()>& body);

enum class FsCall {
  ReadFile,
  MakeDirs,
  CreateUnique,
  WriteAll,
  Sync,
  Close,
  Rename,
  Remove,
  SyncDir,
  EntryInfo,
  ReadLink,
  CheckWritable,
  SetOwner,
  SetMode,
  CreateNew,
  ListNames
};

// Fails the chosen calls with EIO (a failing write first writes half of its bytes, as a full
// disk would); records every call made.
class FaultyFileSystem final : public FileSystem {
 public:
  std::set<FsCall> failing;
  std::vector<FsCall> calls;
  // Called with each call before it is made, on the calling thread.
  std::function<void(FsCall)> before_each;

  FsResult<std::string> read_file(const std::filesystem::path& path) override;
  FsResult<void> make_dirs(const std::filesystem::path& dir) override;
  FsResult<NewFile> create_unique(const std::filesystem::path& dir,
                                  std::string_view prefix) override;
  FsResult<void> write_all(int fd, std::string_view bytes) override;
  FsResult<void> sync(int fd) override;
  FsResult<void> close(int fd) override;
  FsResult<void> rename(const std::filesystem::path& from,
                        const std::filesystem::path& to) override;
  FsResult<void> remove(const std::filesystem::path& path) override;
  FsResult<void> sync_dir(const std::filesystem::path& dir) override;
  FsResult<EntryInfo> entry_info(const std::filesystem::path& path) override;
  FsResult<std::filesystem::path> read_link(const std::filesystem::path& path) override;
  FsResult<void> check_writable(const std::filesystem::path& path) override;
  FsResult<void> set_owner(int fd, uid_t owner, gid_t group) override;
  FsResult<void> set_mode(int fd, mode_t mode) override;
  FsResult<int> create_new(const std::filesystem::path& path) override;
  FsResult<std::vector<std::string>> list_names(const std::filesystem::path& dir) override;

 private:
  bool fails(FsCall call);
  FileSystem& real_ = real_file_system();
};

}  // namespace brindlemoor::test_support
