/*
 * Fills each unset service with the real one; the system places pass through unchanged.
 */
#include "platform/updater/updater_services.h"

#include "platform/updater/curl_http_client.h"

namespace updater {

UpdaterServices with_default_services(UpdaterServices services) {
  if (!services.http) services.http = curl_http_client_factory();
  if (!services.process) services.process = system_process_control();
  return services;
}

}  // namespace updater
