/*
 * Exercises spawn_thread: a joined thread's result, a panicking thread's report on standard error,
 * and how requested stack sizes are honoured or refused.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace base {
namespace {

TEST(Thread, join_returns_the_body_result) {
  auto worker = spawn_thread({.name = "adder"}, [] { return 40 + 2; });
  ASSERT_TRUE(worker);
  auto result = worker->join();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 42);
}

TEST(Thread, panic_ends_only_its_thread_and_reports_its_name) {
  testing::internal::CaptureStderr();
  auto worker = spawn_thread({.name = "context"}, [] { panic("went wrong"); });
  ASSERT_TRUE(worker);
  // join yields an error result when the body panicked.
  EXPECT_FALSE(worker->join());
  std::string report = testing::internal::GetCapturedStderr();
  // rfind at position 0 tests only whether the report starts with this text.
  EXPECT_EQ(report.rfind("thread 'context' panicked at platform/base/tests/thread_test.cpp:", 0),
            0u)
      << report;
  EXPECT_NE(report.find(":\nwent wrong\n"), std::string::npos) << report;
}

TEST(Thread, requested_stack_size_is_reserved) {
  auto worker = spawn_thread({.stack_size = 8 * 1024 * 1024}, [] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
  });
  ASSERT_TRUE(worker);
  // At least, not exactly: the system may reserve more than was asked.
  EXPECT_GE(*worker->join(), 8u * 1024 * 1024);
}

TEST(Thread, refused_stack_size_is_an_error_value) {
  // Refusal comes back as an error value from spawn_thread, not as a panic.
  auto worker = spawn_thread({.stack_size = 1}, [] {});  // below PTHREAD_STACK_MIN
  ASSERT_FALSE(worker);
  EXPECT_EQ(worker.error(), std::errc::invalid_argument);
}

}  // namespace
}  // namespace base
