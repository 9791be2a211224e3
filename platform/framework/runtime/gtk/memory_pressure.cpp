#include "platform/framework/runtime/gtk/memory_pressure.h"

#include <algorithm>

#include <unistd.h>

namespace fw::gtk {

namespace {

constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
constexpr std::uint64_t kLeastLimitMib = 1024;
constexpr std::uint64_t kMostLimitMib = 4096;
// The engine's default looks every 30 s, in which a page can allocate tens of GiB (about 1 GiB a
// second was measured here). Each look costs every web process a few milliseconds, whether its
// page is busy or idle: measured with ten idle instances, 0.46 % of a core per web process when
// looking every second, 0.11 % every 5 s, nothing measurable every 30 s. Every 5 s holds the
// overshoot near 5 GiB and keeps a program with one instance within a fifth of a point of a core
// of a shell that does not look at all; every second would cost it a whole point, and twenty
// instances a tenth of a core, all the time.
constexpr double kPollSeconds = 5.0;
// Ended when it still holds the whole limit after giving back what it could.
constexpr double kKillFraction = 1.0;

std::uint64_t physical_memory_bytes() {
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
}

}  // namespace

std::uint32_t web_process_memory_limit_mib(std::uint64_t physical_bytes) {
  return static_cast<std::uint32_t>(
      std::clamp(physical_bytes / kMebibyte / 4, kLeastLimitMib, kMostLimitMib));
}

WebKitMemoryPressureSettings* make_memory_pressure_settings(
    std::optional<std::uint32_t> limit_mib) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(
      settings, limit_mib.value_or(web_process_memory_limit_mib(physical_memory_bytes())));
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillFraction);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollSeconds);
  return settings;
}

}  // namespace fw::gtk
