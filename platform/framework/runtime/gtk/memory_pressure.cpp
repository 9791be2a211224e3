#include "platform/framework/runtime/gtk/memory_pressure.h"

#include <algorithm>

#include <unistd.h>

namespace fw::gtk {

namespace {

constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
constexpr std::uint64_t kLeastLimitMib = 1024;
constexpr std::uint64_t kMostLimitMib = 4096;
// The engine's default looks every 30 s, in which a page can allocate tens of GiB (about 1 GiB a
// second was measured here). Looking every second holds that overshoot near 1 GiB. Measured on an
// idle web process: about 0.4 % of a core, the same as every 2 s (every 5 s: 0.16 %; every 30 s:
// 0.03 %).
constexpr double kPollSeconds = 1.0;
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
