#pragma once

// A monotonic clock and a thread's pauses, behind an interface so that tests can let minutes and
// hours pass at once (the sign-in listener's deadline, the periodic update check's rhythm).
//
// Threading: the system clock may be used from any thread.

#include <chrono>

namespace base {

class MonotonicClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~MonotonicClock() = default;
  virtual TimePoint now() = 0;
  // Pauses the calling thread.
  virtual void sleep(std::chrono::milliseconds duration) = 0;
};

// The system's monotonic clock and the thread's real sleep; lives for the whole process.
MonotonicClock& system_monotonic_clock();

}  // namespace base
