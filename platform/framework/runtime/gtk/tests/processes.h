#pragma once

// The system's processes as /proc shows them. Any thread.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <sys/types.h>

namespace fw::gtk::testing {

// The whole of a file below /proc; nothing when it cannot be read, as when its process ends
// meanwhile (the C++ streams throw on that error; this does not).
std::optional<std::string> read_proc_file(const std::filesystem::path& path);

// The parent of every process that runs now, by process id, read from /proc/<pid>/stat. Processes
// start and end while it reads: one that ends meanwhile is left out, and the map is a snapshot that
// may already be out of date when it returns. Empty when /proc cannot be read.
std::map<pid_t, pid_t> process_parents();

// How many TCP sockets this process holds listening on 127.0.0.1 (read from /proc/self/fd and
// /proc/net/tcp; 0 when /proc cannot be read).
std::size_t loopback_listeners();

}  // namespace fw::gtk::testing
