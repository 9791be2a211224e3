#include "shell/src/lib/instances/tests/test_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <stdlib.h>

#include "platform/base/panic.h"

namespace brindlemoor::test_support {
namespace {

base::Unexpected<std::error_code> io_error() {
  return base::unexpected(std::make_error_code(std::errc::io_error));
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bm-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) base::panic("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Tests take write permission away from folders; give it back so that everything goes.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
    if (entry.is_directory()) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  apply(value);
}

ScopedVariable::~ScopedVariable() { apply(old_ ? old_->c_str() : nullptr); }

void ScopedVariable::apply(const char* value) {
  if (value) {
    ::setenv(name_, value, 1);
  } else {
    ::unsetenv(name_);
  }
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) base::panic("cannot write test file " + path.string());
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::set<std::string> list_dir(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool FaultyFileSystem::fails(FsCall call) {
  calls.push_back(call);
  return failing.contains(call);
}

FsResult<std::string> FaultyFileSystem::read_file(const std::filesystem::path& path) {
  if (fails(FsCall::ReadFile)) return io_error();
  return real_.read_file(path);
}

FsResult<void> FaultyFileSystem::make_dirs(const std::filesystem::path& dir) {
  if (fails(FsCall::MakeDirs)) return io_error();
  return real_.make_dirs(dir);
}

FsResult<NewFile> FaultyFileSystem::create_unique(const std::filesystem::path& dir,
                                                  std::string_view prefix) {
  if (fails(FsCall::CreateUnique)) return io_error();
  return real_.create_unique(dir, prefix);
}

FsResult<void> FaultyFileSystem::write_all(int fd, std::string_view bytes) {
  if (fails(FsCall::WriteAll)) {
    (void)real_.write_all(fd, bytes.substr(0, bytes.size() / 2));
    return base::unexpected(std::make_error_code(std::errc::no_space_on_device));
  }
  return real_.write_all(fd, bytes);
}

FsResult<void> FaultyFileSystem::sync(int fd) {
  if (fails(FsCall::Sync)) return io_error();
  return real_.sync(fd);
}

FsResult<void> FaultyFileSystem::close(int fd) {
  // Like the real call, the descriptor is gone even when the close reports an error.
  FsResult<void> closed = real_.close(fd);
  if (fails(FsCall::Close)) return io_error();
  return closed;
}

FsResult<void> FaultyFileSystem::rename(const std::filesystem::path& from,
                                        const std::filesystem::path& to) {
  if (fails(FsCall::Rename)) return io_error();
  return real_.rename(from, to);
}

FsResult<void> FaultyFileSystem::remove(const std::filesystem::path& path) {
  if (fails(FsCall::Remove)) return io_error();
  return real_.remove(path);
}

FsResult<void> FaultyFileSystem::sync_dir(const std::filesystem::path& dir) {
  if (fails(FsCall::SyncDir)) return io_error();
  return real_.sync_dir(dir);
}

}  // namespace brindlemoor::test_support
