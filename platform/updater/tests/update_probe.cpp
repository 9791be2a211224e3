// A stand-in for the program in the end-to-end test of an installation (install_loop_test.cpp):
// one check, download, signature check and installation with the real HTTP client and the
// system's process control, as the program runs them after the user has agreed. It is started
// with its own arguments, which the installer must give to the program it starts again.
//
// Environment: BM_PROBE_ENDPOINT (manifest address), BM_PROBE_CA (certificate file to trust),
// BM_PROBE_PUBKEY (public key text), BM_PROBE_UPDATES (the updates folder), and
// BM_PROBE_QUIT_DURING_DOWNLOAD (any value: the program quits once the package has begun to
// arrive, as a user's quit ends the program while a download's thread still works).
// Ends with 0 once the installer has started (inside the installation) or once it quit; with 1 and
// the reason on standard error when anything failed or no update was offered.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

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

// Whether a package begins to arrive in the updates folder within 20 seconds.
bool package_arriving(const std::filesystem::path& updates) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(updates, error)) {
      if (std::filesystem::file_size(entry.path() / "installer", error) > 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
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
  if (!variable("BM_PROBE_QUIT_DURING_DOWNLOAD").empty()) {
    std::thread([update = **found] {
      (void)download_and_install(update, nullptr, nullptr);
    }).detach();
    // The end of the event loop ends the program this way (the framework's run_app).
    if (!package_arriving(updater->checker.updates_folder)) return fail("no package arrived");
    std::exit(0);
  }
  auto installed = download_and_install(**found, nullptr, nullptr);
  return fail(installed ? "the installation returned" : installed.error().text);
}
