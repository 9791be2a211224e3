#pragma once

// The operating-system services the updater facility works through: its HTTP client and its
// process control. The program registers the facility with the defaults; tests register it with
// their own to answer requests and to see what an installation would have done.

#include <memory>

#include "platform/updater/http_client.h"
#include "platform/updater/process_control.h"

namespace updater {

struct UpdaterServices {
  HttpClientFactory http;                   // null: curl with the system's certificate store
  std::shared_ptr<ProcessControl> process;  // null: the system's
};

// The services with every unset one replaced by the real one.
UpdaterServices with_default_services(UpdaterServices services);

}  // namespace updater
