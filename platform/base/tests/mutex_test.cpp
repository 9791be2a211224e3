/*
 * Checks that a guard gives access to the data and that unwinding while holding it poisons the
 * lock.
 */
#include "platform/base/mutex.h"

#include <thread>

#include <gtest/gtest.h>

#include "platform/base/thread.h"

namespace base {
namespace {

TEST(Mutex, lock_gives_access_to_the_data) {
  Mutex<int> counter(1);
  {
    auto guard = counter.lock_or_panic();
    *guard += 1;
  }
  EXPECT_EQ(*counter.lock_or_panic(), 2);
}

TEST(Mutex, panic_while_holding_poisons_the_lock_for_later_lockers) {
  Mutex<int> value(0);
  auto worker = spawn_thread({.name = "poisoner"}, [&] {
    auto guard = value.lock_or_panic();
    *guard = 5;
    // Unwinds through the guard's destructor, which sees a new uncaught exception and marks the
    // lock poisoned before unlocking.
    panic("boom");
  });
  ASSERT_TRUE(worker);
  EXPECT_FALSE(worker->join());

  auto locked = value.lock();
  EXPECT_TRUE(locked.poisoned());
  auto guard = std::move(locked).into_guard();
  EXPECT_EQ(*guard, 5);  // the data is still reachable for callers that choose to go on
}

TEST(Mutex, poisoned_lock_panics_for_lock_or_panic) {
  Mutex<int> value(0);
  try {
    auto guard = value.lock_or_panic();
    // Caught on the same thread, the panic still poisons: the guard is destroyed during unwinding,
    // before the catch runs.
    panic("while holding");
  } catch (const Panic&) {
  }
  EXPECT_TRUE(value.is_poisoned());
  EXPECT_THROW((void)value.lock_or_panic(), Panic);
}

}  // namespace
}  // namespace base
