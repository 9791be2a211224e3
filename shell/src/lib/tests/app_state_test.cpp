// The shared AppState: its defaults, the stop when it is missing, the order of its two locks, and
// a poisoned store lock.

#include "shell/src/lib/app/app_state.h"

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/panic.h"
#include "shell/src/lib/tests/shell_app.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor::test_support {
namespace {

const Instance kA = sample_instance('a');
const Instance kB = sample_instance('b');

TEST(AppState, holds_the_defaults_until_setup_loads_the_store_and_keeps_the_rest) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.build();

  EXPECT_EQ(*shell.state().store.lock_or_panic(), Store{});
  EXPECT_FALSE(*shell.state().expanded.lock_or_panic());
  EXPECT_EQ(shell.state().viewer_counter.load(), 0u);

  shell.start();

  EXPECT_EQ(*shell.state().store.lock_or_panic(), (Store{{kA}, kA.id}));
  EXPECT_FALSE(*shell.state().expanded.lock_or_panic());
  EXPECT_EQ(shell.state().viewer_counter.load(), 0u);
}

TEST(AppState, lookup_without_a_registered_value_stops_with_the_managed_state_text) {
  auto runtime = fw::headless::new_headless_runtime();
  auto built = fw::build_app(fw::new_app_builder(runtime), fw::Context{});
  ASSERT_TRUE(built);

  std::string message;
  try {
    (void)app_state(built->handle());
  } catch (const base::Panic& panic) {
    message = panic.message();
  }

  EXPECT_EQ(message, "state() called before manage() for brindlemoor_desktop_lib::AppState");
}

// Another thread holds `expanded` (still true) while the loop thread switches instances; a third
// reads `store` meanwhile. The switch holds `store` until it has cleared `expanded`, so the store
// can show the new active instance only after `expanded` is false: no snapshot pairs the new
// active instance with the open form.
TEST(AppState, switching_clears_expanded_before_the_store_shows_the_new_active_instance) {
  ShellApp shell;
  shell.write_store(Store{{kA, kB}, kA.id});
  shell.start();
  shell.command("set_expanded", {{"expanded", true}});
  AppState& state = shell.state();

  std::promise<void> holding;
  std::atomic<bool> switching = false;
  std::string seen_while_held;
  std::thread holder([&] {
    std::optional<base::Mutex<bool>::Guard> expanded(state.expanded.lock_or_panic());
    holding.set_value();
    while (!switching) std::this_thread::yield();
    // Time for the loop thread to reach the switch's locks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::promise<std::string> read;
    std::future<std::string> active = read.get_future();
    std::thread reader([&] { read.set_value(std::string(state.store.lock_or_panic()->active)); });
    if (active.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready) {
      seen_while_held = active.get();
    }
    EXPECT_TRUE(**expanded);
    expanded.reset();
    reader.join();
  });
  holding.get_future().wait();
  switching = true;

  shell.command("switch_instance", {{"id", kB.id}});
  holder.join();

  EXPECT_NE(seen_while_held, kB.id);
  EXPECT_EQ(shell.view(), (View{{kA, kB}, kB.id, false}));
}

TEST(AppState, poisoned_store_lock_skips_the_save_and_stops_at_the_next_lock) {
  ShellApp shell;
  shell.write_store(Store{{kA}, kA.id});
  shell.start();
  std::thread([&] {
    try {
      auto store = shell.state().store.lock_or_panic();
      base::panic("a panic while the store is held");
    } catch (const base::Panic&) {
    }
  }).join();
  shell.remove_store_file();

  std::string message;
  std::string file;
  try {
    (void)sync_views(shell.handle());
  } catch (const base::Panic& panic) {
    message = panic.message();
    file = panic.file();
  }

  EXPECT_EQ(message, "lock poisoned: a thread panicked while holding it");
  EXPECT_EQ(file, "shell/src/lib/views/sync_views.cpp");
  EXPECT_EQ(shell.store_file(), std::nullopt);
}

}  // namespace
}  // namespace brindlemoor::test_support
