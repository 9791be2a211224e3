#pragma once

// Threads with a name and a stack size, carrying the panic model: a panic that escapes the body is
// reported (with the thread's name) and ends only that thread; `join` then says it panicked.
//
// Threading: spawn and join from any thread; a JoinHandle belongs to one owner.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/base/result.h"

namespace base {

inline constexpr std::size_t kDefaultStackSize = 2 * 1024 * 1024;

struct ThreadOptions {
  std::optional<std::string> name;  // for panic reports; at most 15 bytes reach the OS
  std::size_t stack_size = kDefaultStackSize;
};

// The body ended with a panic (already reported on standard error).
struct Panicked {};

namespace detail {
struct ThreadShared;
}

// Owns a running thread until joined or detached; dropping it detaches.
template <class T>
class JoinHandle;

template <>
class JoinHandle<void> {
 public:
  JoinHandle(JoinHandle&&) noexcept;
  JoinHandle& operator=(JoinHandle&&) noexcept;
  ~JoinHandle();

  // Waits for the thread without a time limit.
  [[nodiscard]] Result<void, Panicked> join();
  void detach();

 private:
  template <class U>
  friend class JoinHandle;
  friend Result<JoinHandle<void>, std::error_code> spawn_thread_raw(ThreadOptions,
                                                                    std::function<void()>);
  explicit JoinHandle(std::shared_ptr<detail::ThreadShared> shared);
  std::shared_ptr<detail::ThreadShared> shared_;
};

template <class T>
class JoinHandle {
 public:
  JoinHandle(JoinHandle<void> inner, std::shared_ptr<std::optional<T>> slot)
      : inner_(std::move(inner)), slot_(std::move(slot)) {}

  // The body's result, or Panicked.
  [[nodiscard]] Result<T, Panicked> join() {
    if (!inner_.join()) return unexpected(Panicked{});
    return std::move(**slot_);
  }
  void detach() { inner_.detach(); }

 private:
  JoinHandle<void> inner_;
  std::shared_ptr<std::optional<T>> slot_;
};

// Starts a thread; an error when the operating system refuses it (for instance the stack size).
[[nodiscard]] Result<JoinHandle<void>, std::error_code> spawn_thread_raw(
    ThreadOptions options, std::function<void()> body);

template <class F, class T = std::invoke_result_t<F>>
[[nodiscard]] Result<JoinHandle<T>, std::error_code> spawn_thread(ThreadOptions options, F body) {
  if constexpr (std::is_void_v<T>) {
    return spawn_thread_raw(std::move(options), std::function<void()>(std::move(body)));
  } else {
    auto slot = std::make_shared<std::optional<T>>();
    auto started = spawn_thread_raw(
        std::move(options), [slot, body = std::move(body)]() mutable { slot->emplace(body()); });
    if (!started) return unexpected(started.error());
    return JoinHandle<T>(std::move(started).value(), std::move(slot));
  }
}

// Starts a detached thread with the default stack size; a refusal is a broken invariant that
// panics with "failed to spawn thread".
void spawn_detached(std::function<void()> body, std::optional<std::string> name = std::nullopt);

// Debug text of an operating-system error, as panic messages quote it.
std::string debug_text(const std::error_code& error);

}  // namespace base
