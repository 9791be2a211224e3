#pragma once

// The manifest request address: the endpoint with its placeholders filled in. Pure; any thread.

#include "platform/base/result.h"
#include "platform/semver/semver.h"
#include "platform/updater/update_error.h"
#include "platform/updater/update_target.h"
#include "platform/url/url.h"

namespace updater {

// Replaces, in the endpoint's serialised text and in this order, every "{{current_version}}",
// "{{target}}", "{{arch}}" and "{{bundle_type}}" — each first in its percent-encoded form
// ("%7B%7B…%7D%7D", as braces stand in a path) and then as written (as they stand in a query) —
// and parses the result again. The version is its canonical text, percent-encoded (build
// metadata's "+" becomes "%2B"); the installer kind is its text ("unknown" for none). A result
// that no longer parses is the URL parser's error.
[[nodiscard]] base::Result<url::Url, UpdateError> update_request_address(
    const url::Url& endpoint, const semver::Version& current_version, const UpdateTarget& target);

// Percent-encodes the bytes 0x00 to 0x1F, 0x7F, "+" and every byte above 0x7F as "%XX" (upper-case
// digits); everything else stays.
std::string percent_encode_version(std::string_view text);

}  // namespace updater
