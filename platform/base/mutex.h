#pragma once

// A mutual-exclusion lock that owns its data and remembers a panic. When a thread unwinds (a panic
// or any other exception) while it holds the lock, the lock is poisoned: every later `lock` still
// grants access but reports the poisoning, so that the caller decides whether the data can be
// trusted. `lock_or_panic` is the common caller's choice: a poisoned lock is a broken invariant.
//
// Not re-entrant: locking twice on one thread deadlocks. Threading: any thread.

#include <exception>
#include <mutex>
#include <utility>

#include "platform/base/panic.h"

namespace base {

template <class T>
class Mutex {
 public:
  // Exclusive access to the data while it lives.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
      owner_->mutex_.unlock();
    }

    T& operator*() const { return owner_->data_; }
    T* operator->() const { return &owner_->data_; }

   private:
    friend class Mutex;
    explicit Guard(Mutex* owner) : owner_(owner), exceptions_(std::uncaught_exceptions()) {}

    Mutex* owner_;
    int exceptions_;
  };

  // The outcome of `lock`: the guard, and whether the lock had been poisoned before.
  class [[nodiscard]] Locked {
   public:
    bool poisoned() const { return poisoned_; }
    // The guard of a lock that was not poisoned; panics on a poisoned one.
    Guard into_guard_or_panic(const char* file = __builtin_FILE(), int line = __builtin_LINE()) && {
      if (poisoned_) panic("lock poisoned: a thread panicked while holding it", file, line);
      return std::move(guard_);
    }
    // The guard whatever the poisoning says.
    Guard into_guard() && { return std::move(guard_); }

   private:
    friend class Mutex;
    Locked(Guard guard, bool poisoned) : guard_(std::move(guard)), poisoned_(poisoned) {}
    Guard guard_;
    bool poisoned_;
  };

  Mutex() = default;
  explicit Mutex(T value) : data_(std::move(value)) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Blocks until the lock is free.
  Locked lock() {
    mutex_.lock();
    Guard guard(this);
    return Locked(std::move(guard), poisoned_);
  }

  // Locks and panics at the caller's position when the lock is poisoned.
  Guard lock_or_panic(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return lock().into_guard_or_panic(file, line);
  }

  bool is_poisoned() {
    std::lock_guard hold(mutex_);
    return poisoned_;
  }

 private:
  std::mutex mutex_;
  T data_{};
  bool poisoned_ = false;
};

}  // namespace base
