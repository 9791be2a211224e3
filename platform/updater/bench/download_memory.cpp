// The program's memory while an update package is downloaded and its signature checked: the
// highest resident size before, after a package just under the size limit, and after one over it.
// Run by download_memory.sh, which serves the packages and signs the first.
//
// Usage: updater_download_memory BASE_URL CA_FILE PUBKEY SIGNATURE SIZE_UNDER SIZE_OVER CACHE

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include "platform/updater/curl_http_client.h"
#include "platform/updater/download_update.h"
#include "platform/updater/minisign_signature.h"

namespace {

long peak_resident_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void report(const char* what, long kib) {
  std::printf("%-46s %8.1f MiB\n", what, static_cast<double>(kib) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s BASE_URL CA_FILE PUBKEY SIGNATURE SIZE_UNDER SIZE_OVER CACHE\n",
                 argv[0]);
    return 2;
  }
  using namespace updater;
  const std::string base = argv[1];
  const std::size_t under = std::stoull(argv[5]);
  const std::size_t over = std::stoull(argv[6]);

  AvailableUpdate update;
  update.signature = argv[4];
  update.download.public_key = *parse_minisign_public_key(argv[3]);
  update.download.updates_folder = argv[7];
  update.download.services.http = curl_http_client_factory(CurlClientOptions{argv[2]});
  report("peak resident size before any download", peak_resident_kib());

  update.download_url = *url::url_parse(base + "/bytes/" + std::to_string(under));
  auto package = download_update(update, nullptr, nullptr);
  if (!package) {
    std::fprintf(stderr, "%s\n", package.error().text.c_str());
    return 1;
  }
  report(("after " + std::to_string(under >> 20) + " MiB downloaded").c_str(), peak_resident_kib());
  auto verified = verify_minisign_signature_of_descriptor(package->file.get(), update.signature,
                                                          update.download.public_key);
  if (!verified) {
    std::fprintf(stderr, "%s\n", verified.error().text.c_str());
    return 1;
  }
  report("after its signature was checked", peak_resident_kib());

  update.download_url = *url::url_parse(base + "/bytes/" + std::to_string(over));
  auto refused = download_update(update, nullptr, nullptr);
  std::printf("%s MiB offered: %s\n", std::to_string(over >> 20).c_str(),
              refused ? "accepted (wrong)" : refused.error().text.c_str());
  report("after it was refused", peak_resident_kib());
  return refused ? 1 : 0;
}
