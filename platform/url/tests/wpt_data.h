#pragma once

// Loads the web-platform-tests URL data files kept in tests/data/ beside this file.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace url::testing {

// The case objects of tests/data/<name>, an array; nothing when the file is missing, malformed
// or holds anything but objects. The files hold a few "\uD800"-style escapes of lone surrogates,
// which a browser turns into U+FFFD when the text becomes a URL string; they are read the same way
// here.
std::optional<nlohmann::json> read_wpt_data(const std::string& name);

}  // namespace url::testing
