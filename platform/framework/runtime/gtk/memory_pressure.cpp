#include "platform/framework/runtime/gtk/memory_pressure.h"

#include <algorithm>

#include <unistd.h>

namespace fw::gtk {

namespace {

constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
constexpr std::uint64_t kLeastLimitMib = 1024;
constexpr std::uint64_t kMostLimitMib = 4096;
// The engine's own default. Each of its looks costs every web process a few milliseconds whether
// its page works or not (measured with ten idle instances: 0.46 % of a core per web process when
// looking every second, 0.11 % every 5 s, nothing measurable every 30 s), and a page can allocate
// tens of GiB in 30 s (about 1 GiB a second was measured here): the web process's own watch, which
// reads one counter every second, bounds that instead.
constexpr double kPollSeconds = 30.0;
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

std::uint32_t machine_web_process_memory_limit_mib() {
  return web_process_memory_limit_mib(physical_memory_bytes());
}

WebKitMemoryPressureSettings* make_memory_pressure_settings(std::uint32_t limit_mib) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limit_mib);
  webkit_memory_pressure_settings_set_kill_threshold(settings, kKillFraction);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollSeconds);
  return settings;
}

}  // namespace fw::gtk
