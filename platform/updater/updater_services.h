#pragma once

// The operating-system services the updater facility works through: its HTTP client, its
// process control and the places where the system tells about the running program. The program
// registers the facility with the defaults; tests register it with their own to answer requests,
// to see what an installation would have done and to name another program file.

#include <memory>

#include "platform/updater/http_client.h"
#include "platform/updater/process_control.h"
#include "platform/updater/program_file.h"

namespace updater {

struct UpdaterServices {
  HttpClientFactory http;                   // null: curl with the system's certificate store
  std::shared_ptr<ProcessControl> process;  // null: the system's
  SystemPlaces places;                      // the system's unless a test names others
};

// The services with every unset one replaced by the real one.
UpdaterServices with_default_services(UpdaterServices services);

}  // namespace updater
