/*
 * Implements the test helpers: a temporary folder that is removed even after tests take
 * permissions away, an environment variable that is restored when its scope ends, file helpers
 * that report a missing file as absent, a runner that gives up the superuser's rights in a forked
 * child, and FaultyFileSystem. Every FaultyFileSystem method goes through fails, which runs the
 * before_each hook, records the call and checks the failing set. Apart from close, a method
 * reaches the real file system only when its call is not failing.
 */
#include "shell/src/lib/instances/tests/test_files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/panic.h"

namespace brindlemoor::test_support {
namespace {

// EIO, returned by every failing call except write_all, which reports ENOSPC.
base::Unexpected<std::error_code> io_error() {
  return base::unexpected(std::make_error_code(std::errc::io_error));
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "bm-store-XXXXXX").string();
  // mkdtemp replaces the six X's in the buffer itself, so pattern holds the made folder's path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) base::panic("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Tests take write permission away from folders; give it back so that everything goes.
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
    // Links are not followed: tests make loops and links to places outside.
    if (entry.symlink_status(error).type() == std::filesystem::file_type::directory) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  // The iterator lists only what is inside, so the root gets its permission separately; remove_all
  // comes last because removing an entry needs write and search permission on its folder. Errors
  // go into error and are not looked at.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  // setenv in apply may invalidate the pointer getenv returns, so the old value is copied into a
  // string first.
  if (const char* old = std::getenv(name)) old_ = old;
  apply(value);
}

// Without an old value the variable is unset again.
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
  // The stream's state covers a failed open and a failed write alike.
  if (!out) base::panic("cannot write test file " + path.string());
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened, missing ones included, gives nullopt; an empty file gives an
  // empty string.
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::set<std::string> list_dir(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  // With the error_code form, a folder that cannot be opened gives an empty set instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void run_without_privileges(const std::function<void()>& body) {
  if (::geteuid() != 0) {
    body();
    return;
  }
  // The child's temporary files go into a folder of its own user, wherever TMPDIR points.
  TempDir home;
  // The child runs as kUnprivilegedId and must own its TMPDIR to make files there.
  ASSERT_EQ(::chown(home.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    // Groups first: once the user id is gone, so is the right to change them.
    if (::setgroups(0, nullptr) != 0 ||
        ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
        ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0) {
      std::fprintf(stderr, "cannot give up the superuser's rights\n");
      // Exit codes 2 and 3 tell the setup failures apart from a failed body (1); the parent fails
      // on any of them.
      std::_Exit(2);
    }
    // A TMPDIR below a folder that only the superuser may pass makes every step fail for
    // reasons that have nothing to do with the test.
    if (::access(home.path().c_str(), W_OK | X_OK) != 0) {
      std::fprintf(stderr,
                   "user %u cannot reach %s: point TMPDIR at a folder that others may pass\n",
                   kUnprivilegedId, home.path().c_str());
      std::_Exit(3);
    }
    ::setenv("TMPDIR", home.path().c_str(), 1);
    body();
    std::fflush(nullptr);
    // No destructors, no exit handlers: they belong to the parent.
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  // waitpid must return the child itself; anything else ends the test here.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status and fails the test too.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the test's body failed as user " << kUnprivilegedId << " (status " << status << ")";
}

// The hook runs before the call is recorded, so a hook that blocks delays the record as well.
// Calls are recorded whether or not they fail.
bool FaultyFileSystem::fails(FsCall call) {
  if (before_each) before_each(call);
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
  // The failure is decided only after the real close, so the record of a Close follows the real
  // call.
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

FsResult<EntryInfo> FaultyFileSystem::entry_info(const std::filesystem::path& path) {
  if (fails(FsCall::EntryInfo)) return io_error();
  return real_.entry_info(path);
}

FsResult<std::filesystem::path> FaultyFileSystem::read_link(const std::filesystem::path& path) {
  if (fails(FsCall::ReadLink)) return io_error();
  return real_.read_link(path);
}

FsResult<void> FaultyFileSystem::check_writable(const std::filesystem::path& path) {
  if (fails(FsCall::CheckWritable)) return io_error();
  return real_.check_writable(path);
}

FsResult<void> FaultyFileSystem::set_owner(int fd, uid_t owner, gid_t group) {
  if (fails(FsCall::SetOwner)) return io_error();
  return real_.set_owner(fd, owner, group);
}

FsResult<void> FaultyFileSystem::set_mode(int fd, mode_t mode) {
  if (fails(FsCall::SetMode)) return io_error();
  return real_.set_mode(fd, mode);
}

FsResult<int> FaultyFileSystem::create_new(const std::filesystem::path& path) {
  if (fails(FsCall::CreateNew)) return io_error();
  return real_.create_new(path);
}

// As in the other plain methods, a failing call returns EIO without touching the folder.
FsResult<std::vector<std::string>> FaultyFileSystem::list_names(const std::filesystem::path& dir) {
  if (fails(FsCall::ListNames)) return io_error();
  return real_.list_names(dir);
}

}  // namespace brindlemoor::test_support
