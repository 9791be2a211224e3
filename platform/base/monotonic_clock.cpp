// The system's monotonic clock.

#include "platform/base/monotonic_clock.h"

#include <thread>

namespace base {
namespace {

class SystemMonotonicClock final : public MonotonicClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

MonotonicClock& system_monotonic_clock() {
  // Never destroyed: detached threads may still use it while the process ends.
  static SystemMonotonicClock* const clock = new SystemMonotonicClock();
  return *clock;
}

}  // namespace base
