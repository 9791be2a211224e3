/*
 * Finds the process's peak resident memory by scanning /proc/self/status for the VmHWM line; stol
 * skips the spaces before the number.
 */
#include "platform/framework/runtime/gtk/tests/hostile_bodies.h"

#include <fstream>

namespace fw::gtk::testing {

long peak_memory_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace fw::gtk::testing
