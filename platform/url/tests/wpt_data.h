#pragma once

// Loads the web-platform-tests URL data files from the shared test data folder.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace url::testing {

// The parsed JSON of testdata/wpt-url/<name> below the shared folder; nothing when the file is
// missing or malformed. The files hold a few "\uD800"-style escapes of lone surrogates, which a
// browser turns into U+FFFD when the text becomes a URL string; they are read the same way here.
std::optional<nlohmann::json> read_wpt_data(const std::string& name);

}  // namespace url::testing
