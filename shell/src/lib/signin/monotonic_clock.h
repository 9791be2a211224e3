#pragma once

// The clock of the callback listener's deadline and pauses, behind an interface so that tests can
// let 300 seconds pass at once.
//
// Threading: the system clock may be used from any thread.

#include <chrono>

namespace brindlemoor {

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

}  // namespace brindlemoor
