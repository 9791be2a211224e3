// Saves that leave the caller at once: written in order on the saver's thread, the latest Store
// last, and every one asked for before finish returns or the saver goes.

#include "shell/src/lib/instances/store_saver.h"

#include <algorithm>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/panic.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/store_writer.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor::test_support {
namespace {

Store store_named(const std::string& id) {
  return Store{{Instance{id, "Name " + id, "https://" + id + ".example/"}}, id};
}

std::optional<std::string> store_file_in(const TempDir& dir) {
  return read_file(dir.path() / kStoreFileName);
}

TEST(StoreSaver, caller_does_not_wait_for_the_disk_and_the_latest_store_is_written_last) {
  TempDir dir;
  FaultyFileSystem files;
  std::promise<void> in_sync;
  std::promise<void> disk_ready;
  std::shared_future<void> ready = disk_ready.get_future().share();
  bool first_sync = true;
  files.before_each = [&](FsCall call) {
    if (call != FsCall::Sync || !first_sync) return;
    first_sync = false;
    in_sync.set_value();
    ready.wait();  // the disk takes its time with the first save
  };
  StoreSaver saver(files);

  saver.save(dir.path(), store_named("i0000000a"));
  in_sync.get_future().wait();
  // Asked for while the first is written: the second waits, the third takes its place.
  saver.save(dir.path(), store_named("i0000000b"));
  saver.save(dir.path(), store_named("i0000000c"));
  EXPECT_FALSE(store_file_in(dir)) << "nothing is in place before the disk has it";

  disk_ready.set_value();
  saver.finish();
  EXPECT_EQ(store_file_in(dir), write_store_text(store_named("i0000000c")));
  EXPECT_EQ(std::count(files.calls.begin(), files.calls.end(), FsCall::Rename), 2)
      << "the first and the last save are written, the one between them never";
}

TEST(StoreSaver, going_away_writes_every_save_asked_for) {
  TempDir dir;
  {
    StoreSaver saver(real_file_system());
    saver.save(dir.path(), store_named("i0000000a"));
    saver.save(dir.path(), store_named("i0000000b"));
  }
  EXPECT_EQ(store_file_in(dir), write_store_text(store_named("i0000000b")));
}

TEST(StoreSaver, after_its_thread_panicked_saves_are_written_by_their_callers) {
  TempDir dir;
  FaultyFileSystem files;
  bool panicked = false;
  files.before_each = [&](FsCall call) {
    if (call == FsCall::Sync && !panicked) {
      panicked = true;
      base::panic("the disk broke an invariant");
    }
  };
  StoreSaver saver(files);
  saver.save(dir.path(), store_named("i0000000a"));
  saver.finish();  // returns: the thread that would have written is gone
  EXPECT_FALSE(store_file_in(dir));

  saver.save(dir.path(), store_named("i0000000b"));
  EXPECT_EQ(store_file_in(dir), write_store_text(store_named("i0000000b")));
}

}  // namespace
}  // namespace brindlemoor::test_support
