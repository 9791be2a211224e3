#pragma once

// The update manifest: the JSON object that the update server answers a check with.
//
//   {"version": "v0.4.5", "notes": "…", "pub_date": "2024-05-01T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64>"}}}
//
// or, for every platform alike, "url" and "signature" at the top instead of "platforms".
// Pure functions without I/O; any thread; any JSON value is refused or read, never a crash.

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/semver/semver.h"
#include "platform/updater/rfc3339.h"
#include "platform/updater/update_error.h"
#include "platform/url/url.h"

namespace updater {

struct PlatformEntry {
  url::Url url;           // the package address
  std::string signature;  // the package signature, as given
};

struct UpdateManifest {
  semver::Version version;  // leading "v" letters removed
  std::optional<std::string> notes;
  std::optional<DateTime> pub_date;
  // Platform key → entry; absent when the manifest has none (or null). Keys compare exactly.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<url::Url> url;  // read even when `platforms` is given, but then not used
  std::optional<std::string> signature;
};

// Reads a manifest in three passes: every key's type and form ("version" or in its place "name";
// "notes", "pub_date", "platforms", "url", "signature"; other keys ignored), then the date, then
// the fields required without "platforms". The first problem found is the error, with these
// texts: "missing field `version`", "invalid value for `pub_date`: …", "the `url` field was not
// set on the updater response", "the `signature` field was not set on the updater response", and
// own wordings for wrong JSON types and unparsable versions and addresses.
[[nodiscard]] base::Result<UpdateManifest, UpdateError> read_update_manifest(
    const nlohmann::json& manifest);

}  // namespace updater
