#pragma once

// Test helpers for the store's files: a private temporary folder, an environment variable set for
// a scope, and a file system that passes every call to the real one except the one it is told to
// fail.

#include <filesystem>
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

enum class FsCall {
  ReadFile,
  MakeDirs,
  CreateUnique,
  WriteAll,
  Sync,
  Close,
  Rename,
  Remove,
  SyncDir
};

// Fails the chosen calls with EIO (a failing write first writes half of its bytes, as a full
// disk would); records every call made.
class FaultyFileSystem final : public FileSystem {
 public:
  std::set<FsCall> failing;
  std::vector<FsCall> calls;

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

 private:
  bool fails(FsCall call);
  FileSystem& real_ = real_file_system();
};

}  // namespace brindlemoor::test_support
