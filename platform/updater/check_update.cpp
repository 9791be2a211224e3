/*
 * Runs one update check: endpoints are tried in order until one answers with a readable manifest,
 * then the version is compared and the package for this build chosen. One HTTP client made from
 * the checker's services serves every endpoint. An endpoint's recoverable failure is held in
 * pending, a later one replacing an earlier, so after all endpoints fail the last held error is
 * reported. The resulting AvailableUpdate carries the checker's key, install mode, folders,
 * headers and services, so the download needs nothing more.
 */
#include "platform/updater/check_update.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "platform/updater/release_choice.h"
#include "platform/updater/request_address.h"
#include "platform/updater/update_manifest.h"

namespace updater {
namespace {

bool is_success(long status) { return status >= 200 && status <= 299; }

// The four-iterator std::equal also requires equal lengths, so "Accept" matches "accept" or
// "ACCEPT" but not "Accepts".
bool same_header_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The extra headers, plus "Accept: application/json" unless they bring an Accept of their own.
HttpHeaders manifest_request_headers(const HttpHeaders& extra) {
  HttpHeaders headers = extra;
  const bool has_accept = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
    return same_header_name(header.first, "Accept");
  });
  if (!has_accept) headers.emplace_back("Accept", "application/json");
  return headers;
}

UpdateError decode_error(const std::string& address) {
  return UpdateError{"error decoding response body for url (" + address + ")"};
}

struct FoundManifest {
  UpdateManifest manifest;
  nlohmann::json raw;
};

}  // namespace

base::Result<std::optional<AvailableUpdate>, UpdateError> check_update(const Updater& updater) {
  const UpdateChecker& checker = updater.checker;
  auto client = checker.services.http();
  if (!client) return base::unexpected(UpdateError{http_error_text(client.error())});

  std::optional<UpdateError> pending;
  std::optional<FoundManifest> found;
  for (const url::Url& endpoint : checker.endpoints) {
    // 1. The request address.
    auto address = update_request_address(endpoint, checker.current_version, checker.target);
    // An address that no longer parses after its placeholders ends the check instead of moving to
    // the next endpoint.
    if (!address) return base::unexpected(std::move(address).error());

    // 2. The request.
    HttpRequest request;
    request.url = address->href();
    request.headers = manifest_request_headers(checker.extra_headers);
    request.max_body_bytes = kMaxManifestBytes;
    request.time_limit = kManifestTimeLimit;
    // After a redirect to plain http anyone on the way could offer other versions and packages.
    request.redirects = RedirectRule::HttpsOnly;
    auto response = (*client)->get(request);
    if (!response) {
      const HttpError::Kind kind = response.error().kind;
      // A body that broke off or grew past kMaxManifestBytes ends the check at once, reported with
      // the address that answered; only send and redirect failures move on.
      if (kind == HttpError::Kind::Body || kind == HttpError::Kind::TooLarge) {
        return base::unexpected(decode_error(response.error().url));
      }
      pending = UpdateError{http_error_text(response.error())};
      continue;
    }

    // 3. The status: 204 is no update; another status outside 2xx finds nothing here.
    if (response->status == 204) return std::optional<AvailableUpdate>();
    // A failing status sets no error, so an error held from an earlier endpoint stays the one
    // reported.
    if (!is_success(response->status)) continue;
    // Parsing without exceptions: a body that is not JSON gives a discarded value rather than
    // throwing.
    nlohmann::json value = nlohmann::json::parse(response->body, nullptr, false);
    if (value.is_discarded()) return base::unexpected(decode_error(response->url));

    // 4. The manifest.
    auto manifest = read_update_manifest(value);
    if (!manifest) {
      pending = std::move(manifest).error();
      continue;
    }
    // The manifest was read from value before value is moved, so raw_manifest gets the JSON
    // exactly as received.
    found = FoundManifest{std::move(*manifest), std::move(value)};
    break;
  }

  // 5. Nothing usable from any endpoint.
  if (!found) {
    if (pending) return base::unexpected(std::move(*pending));
    // Also reached when every endpoint answered with a failing status other than 204, or when
    // there are no endpoints.
    return base::unexpected(update_error(kReleaseNotFoundText));
  }

  // 6. Only a newer version is an update; then the platform entries are looked at.
  if (!is_newer_version(found->manifest.version, checker.current_version)) {
    return std::optional<AvailableUpdate>();
  }
  // The platform entries are only looked at once the version is newer, so an older manifest
  // without an entry for this build is no error.
  auto package = choose_release_package(found->manifest, platform_candidates(checker.target));
  if (!package) return base::unexpected(std::move(package).error());

  // limits is not set here, so the download gets the default PackageLimits.
  AvailableUpdate update{
      .version = found->manifest.version.to_string(),
      .current_version = checker.current_version.to_string(),
      .pub_date = found->manifest.pub_date,
      .notes = found->manifest.notes,
      .download_url = std::move(package->download_url),
      .signature = std::move(package->signature),
      .raw_manifest = std::move(found->raw),
      .target = checker.target.target,
      .download = DownloadSettings{.public_key = checker.settings.public_key,
                                   .install_mode = checker.settings.install_mode,
                                   .extract_path = updater.extract_path,
                                   .program = updater.program,
                                   .program_arguments = updater.program_arguments,
                                   .updates_folder = checker.updates_folder,
                                   .extra_headers = checker.extra_headers,
                                   .services = checker.services},
  };
  return std::optional<AvailableUpdate>(std::move(update));
}

}  // namespace updater
