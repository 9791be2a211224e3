#include "shell/src/lib/instances/store_saver.h"

#include "platform/base/panic.h"
#include "shell/src/lib/instances/store_file.h"

namespace brindlemoor {

StoreSaver::StoreSaver(FileSystem& files) : files_(files) {}

StoreSaver::~StoreSaver() {
  finish();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_) (void)thread_->join();
}

void StoreSaver::save(std::filesystem::path dir, Store store, Written written) {
  std::unique_lock lock(mutex_);
  if (broken_) {
    lock.unlock();
    // The saver's thread is gone (it panicked): the caller writes, as it would without a saver.
    auto outcome = save_store_with(files_, dir, store);
    if (written) written(store, outcome);
    return;
  }
  waiting_.emplace(Waiting{std::move(dir), std::move(store), std::move(written)});
  ++asked_;
  if (!thread_) {
    auto started =
        base::spawn_thread(base::ThreadOptions{.name = "store saver"}, [this] { write_waiting(); });
    if (!started) base::panic("failed to spawn thread: " + base::debug_text(started.error()));
    thread_.emplace(std::move(started).value());
  }
  lock.unlock();
  changed_.notify_all();
}

void StoreSaver::finish() {
  std::unique_lock lock(mutex_);
  std::uint64_t asked = asked_;
  changed_.wait(lock, [&] { return written_ >= asked || broken_; });
}

void StoreSaver::write_waiting() {
  // A panic while writing ends this thread: the saves still asked for then go to their callers.
  struct ReleaseWaiters {
    StoreSaver& saver;
    bool done = false;
    ~ReleaseWaiters() {
      if (done) return;
      {
        std::lock_guard lock(saver.mutex_);
        saver.broken_ = true;
      }
      saver.changed_.notify_all();
    }
  } release{*this};

  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return waiting_.has_value() || stopping_; });
    if (!waiting_) break;  // stopping, with every save written
    Waiting save = std::move(*waiting_);
    waiting_.reset();
    // This write stands for every save asked for so far: those it replaced are over with it.
    std::uint64_t covered = asked_;
    lock.unlock();
    auto outcome = save_store_with(files_, save.dir, save.store);
    if (save.written) save.written(save.store, outcome);
    lock.lock();
    written_ = covered;
    changed_.notify_all();
  }
  release.done = true;
}

StoreSaver& store_saver() {
  // The file system first: made before the saver, it goes after it, once the saves are written.
  static StoreSaver saver(real_file_system());
  return saver;
}

}  // namespace brindlemoor
