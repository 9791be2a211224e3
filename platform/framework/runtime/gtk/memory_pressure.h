#pragma once

// How much memory a web process may take before it is ended. A page that allocates without end
// would otherwise grow its web process until the machine runs out and the whole desktop stalls;
// the web process's own watch and the engine's settings stop it, and the program (its other web
// views, its windows and menus) goes on without that web process. Internal to the GTK runtime.

#include <cstdint>

#include <webkit2/webkit2.h>

namespace fw::gtk {

// The limit for a machine with `physical_bytes` of memory: a quarter of it, so that a runaway page
// leaves the desktop and the other pages most of the machine; at least 1 GiB, since heavy but sound
// pages of a web service need that much on small machines too; at most 4 GiB, which no page of a
// web service needs. In MiB, the engine's unit. Pure; any thread.
std::uint32_t web_process_memory_limit_mib(std::uint64_t physical_bytes);

// The limit for this machine (web_process_memory_limit_mib of its physical memory). Any thread.
std::uint32_t machine_web_process_memory_limit_mib();

// The engine's memory-pressure settings for every web process of the web context: `limit_mib`, at
// which a web process that cannot give back enough is ended, and the engine's own thresholds below
// it for giving memory back. The engine looks only every 30 s (its default), since each look costs
// every web process some milliseconds; each web process also looks at itself every second
// (web_process/memory_watch.h) and ends itself past the same limit. The caller frees the settings
// (webkit_memory_pressure_settings_free). Any thread.
WebKitMemoryPressureSettings* make_memory_pressure_settings(std::uint32_t limit_mib);

}  // namespace fw::gtk
