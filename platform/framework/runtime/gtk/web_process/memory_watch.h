#pragma once

// A web process's watch on its own memory: a page that allocates without end is stopped within a
// second or two of passing the limit, even while its script spins and the process's main loop
// never runs. The engine's own memory-pressure look (memory_pressure.h of the runtime) costs every
// web process some milliseconds each time, idle or not, so it looks only now and then; this one
// reads one small counter file and costs nothing measurable.

#include <cstdint>
#include <optional>
#include <string_view>

namespace fw::gtk::web_process {

// The resident set in bytes from the text of /proc/<pid>/statm ("size resident shared …", in pages
// of `page_size` bytes); nothing when the text is not such a line. Pure; any thread.
std::optional<std::uint64_t> resident_bytes(std::string_view statm, std::uint64_t page_size);

// Starts a thread of its own that looks at this process's resident set every second and, once it
// is above `limit_bytes`, writes one line to standard error and ends the process at once (SIGKILL:
// the web view learns that its web process ended, as after a crash). Runs until the process ends;
// call it once per process. Where the thread cannot start, the process runs without the watch and
// says so in one line.
void watch_own_memory(std::uint64_t limit_bytes);

}  // namespace fw::gtk::web_process
