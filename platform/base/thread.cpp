/*
 * Starts POSIX threads that run a body, record whether it ended in a panic, and hand the caller a
 * JoinHandle. spawn_thread_raw creates a ThreadShared that both the handle and the thread hold,
 * plus a StartInfo that the new thread takes over in thread_main. thread_main names the thread,
 * runs the body, reports a caught Panic, and stores the outcome under the mutex before signalling.
 * join waits with pthread_join and then reads the panicked flag, while detach and the destructor
 * let the thread run on unowned.
 */
#include "platform/base/thread.h"

#include <condition_variable>
#include <mutex>

#include <pthread.h>

namespace base {
namespace detail {

struct ThreadShared {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  bool panicked = false;
  pthread_t thread{};
  bool joinable = true;
};

}  // namespace detail

namespace {

struct StartInfo {
  std::shared_ptr<detail::ThreadShared> shared;
  std::optional<std::string> name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  // Takes over the StartInfo that spawn_thread_raw released, so it is freed whenever this function
  // returns.
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(raw));
  if (info->name) {
    set_current_thread_name(*info->name);
    // Only the first 15 bytes go to the OS name, while set_current_thread_name gets the full name.
    pthread_setname_np(pthread_self(), info->name->substr(0, 15).c_str());
  }
  bool panicked = false;
  try {
    info->body();
  } catch (const Panic& raised) {
    report_panic(raised);
    panicked = true;
  }
  info->body = nullptr;  // release captures before the joiner wakes
  {
    // Both flags are written under the mutex, so anyone holding it sees done and panicked
    // together.
    std::lock_guard hold(info->shared->mutex);
    info->shared->done = true;
    info->shared->panicked = panicked;
  }
  info->shared->done_signal.notify_all();
  return nullptr;
}

}  // namespace

JoinHandle<void>::JoinHandle(std::shared_ptr<detail::ThreadShared> shared)
    : shared_(std::move(shared)) {}
JoinHandle<void>::JoinHandle(JoinHandle&&) noexcept = default;
JoinHandle<void>& JoinHandle<void>::operator=(JoinHandle&& other) noexcept {
  if (this != &other) {
    // The handle being overwritten first gives up its own thread, as its destructor would.
    detach();
    shared_ = std::move(other.shared_);
  }
  return *this;
}
JoinHandle<void>::~JoinHandle() { detach(); }

Result<void, Panicked> JoinHandle<void>::join() {
  if (!shared_) panic("join of a thread that was already joined or detached");
  // Moving shared_ out empties the handle, so a second join panics and the later detach does
  // nothing.
  auto shared = std::move(shared_);
  // pthread_join returns only after thread_main has stored panicked, so the read below sees that
  // value.
  pthread_join(shared->thread, nullptr);
  if (shared->panicked) return unexpected(Panicked{});
  return {};
}

void JoinHandle<void>::detach() {
  if (!shared_) return;
  pthread_detach(shared_->thread);
  shared_.reset();
}

Result<JoinHandle<void>, std::error_code> spawn_thread_raw(ThreadOptions options,
                                                           std::function<void()> body) {
  auto shared = std::make_shared<detail::ThreadShared>();
  auto info =
      std::make_unique<StartInfo>(StartInfo{shared, std::move(options.name), std::move(body)});

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int status = pthread_attr_setstacksize(&attributes, options.stack_size);
  // pthread_create runs only if the stack size was accepted, and either call's status becomes the
  // returned error.
  if (status == 0) status = pthread_create(&shared->thread, &attributes, thread_main, info.get());
  pthread_attr_destroy(&attributes);
  if (status != 0) return unexpected(std::error_code(status, std::system_category()));
  // Released only after a successful create; on failure info still owns the StartInfo and frees
  // it.
  info.release();  // owned by the thread now
  return JoinHandle<void>(std::move(shared));
}

void spawn_detached(std::function<void()> body, std::optional<std::string> name) {
  auto started =
      spawn_thread_raw(ThreadOptions{std::move(name), kDefaultStackSize}, std::move(body));
  if (!started) panic("failed to spawn thread");
  started->detach();
}

std::string debug_text(const std::error_code& error) {
  return "Os { code: " + std::to_string(error.value()) + ", message: \"" + error.message() + "\" }";
}

}  // namespace base
