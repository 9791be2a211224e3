#pragma once

// The system's processes as /proc shows them. Any thread.

#include <cstddef>
#include <map>

#include <sys/types.h>

namespace fw::gtk::testing {

// The parent of every process that runs now, by process id, read from /proc/<pid>/stat. Processes
// start and end while it reads: one that ends meanwhile is left out, and the map is a snapshot that
// may already be out of date when it returns. Empty when /proc cannot be read.
std::map<pid_t, pid_t> process_parents();

// How many TCP sockets this process holds listening on 127.0.0.1 (read from /proc/self/fd and
// /proc/net/tcp; 0 when /proc cannot be read).
std::size_t loopback_listeners();

}  // namespace fw::gtk::testing
