#pragma once

// The arguments the running process was started with, as the kernel keeps them
// (/proc/self/cmdline): the program name first, then each argument. Any thread.

#include <string>
#include <vector>

namespace base {

std::vector<std::string> process_arguments();

}  // namespace base
