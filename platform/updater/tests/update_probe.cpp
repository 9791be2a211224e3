// A stand-in for the program in the end-to-end test of an installation (install_loop_test.cpp):
// one check, download, signature check and installation with the real HTTP client and the
// system's process control, as the program runs them after the user has agreed. It is started
// with its own arguments, which the installer must give to the program it starts again.
//
// Environment: BM_PROBE_ENDPOINT (manifest address), BM_PROBE_CA (certificate file to trust),
// BM_PROBE_PUBKEY (public key text), BM_PROBE_UPDATES (the updates folder).
// Ends with 0 once the installer has started (inside the installation); with 1 and the reason on
// standard error when anything failed or no update was offered.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/updater/check_update.h"
#include "platform/updater/curl_http_client.h"
#include "platform/updater/download_and_install.h"

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int fail(const std::string& why) {
  std::fprintf(stderr, "update probe: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main() {
  using namespace updater;
  auto public_key = parse_minisign_public_key(variable("BM_PROBE_PUBKEY"));
  auto endpoint = url::url_parse(variable("BM_PROBE_ENDPOINT"));
  if (!public_key || !endpoint) return fail("BM_PROBE_PUBKEY or BM_PROBE_ENDPOINT is not valid");

  UpdateChecker checker;
  checker.settings.public_key = *public_key;
  checker.settings.install_mode = InstallMode::Passive;
  checker.services =
      UpdaterServices{curl_http_client_factory(CurlClientOptions{variable("BM_PROBE_CA")}),
                      system_process_control()};
  checker.current_version = *semver::parse_version("0.4.4");
  checker.endpoints.push_back(std::move(*endpoint));
  checker.target = this_build_target();
  checker.updates_folder = variable("BM_PROBE_UPDATES");

  auto updater = build_updater(std::move(checker));
  if (!updater) return fail(updater.error().text);
  auto found = check_update(*updater);
  if (!found) return fail(found.error().text);
  if (!*found) return fail("no update offered");
  auto installed = download_and_install(**found, nullptr, nullptr);
  return fail(installed ? "the installation returned" : installed.error().text);
}
