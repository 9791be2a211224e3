/*
 * Unlinks the destination and its ".wkdownload" and ".wkdownload~" partial files, ignoring each
 * failure.
 */
#include "platform/framework/runtime/gtk/download_leftovers.h"

#include <unistd.h>

namespace fw::gtk {

void remove_download_leftovers(const std::string& destination) {
  for (const char* suffix : {"", ".wkdownload", ".wkdownload~"}) {
    (void)::unlink((destination + suffix).c_str());
  }
}

}  // namespace fw::gtk
