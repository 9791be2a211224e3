// Feeds arbitrary bytes to the update manifest reader as the update check does (JSON first, then
// the manifest, then the version rule and the choice of the package), and to the date parser
// alone. Everything must be refused or read, never crash; what is read must hold together.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/semver/semver.h"
#include "platform/updater/release_choice.h"
#include "platform/updater/rfc3339.h"
#include "platform/updater/update_manifest.h"
#include "platform/updater/update_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)updater::parse_rfc3339(text);

  const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return 0;
  const auto manifest = updater::read_update_manifest(value);
  if (!manifest) {
    if (manifest.error().text.empty()) std::abort();
    return 0;
  }

  // The offered version survives its canonical text.
  const auto again = semver::parse_version(manifest->version.to_string());
  if (!again || !(*again == manifest->version)) std::abort();

  const semver::Version current{0, 4, 4, {}, {}};
  if (!updater::is_newer_version(manifest->version, current)) return 0;
  const auto package = updater::choose_release_package(
      *manifest, updater::platform_candidates(updater::this_build_target()));
  if (!package && package.error().text.empty()) std::abort();
  return 0;
}
