#pragma once

// The updater facility's errors. Each carries the text that the program shows the user or writes
// to its diagnostic line; nothing else is read from them. Pure values; any thread.

#include <string>
#include <string_view>

namespace updater {

struct UpdateError {
  std::string text;
  friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

// The display text of an error.
inline const std::string& update_error_text(const UpdateError& error) { return error.text; }

// Texts that the facility itself words (the others quote the URL parser, the JSON reader, the
// version and date parsers, the HTTP client or the operating system).
inline constexpr std::string_view kNoEndpointsText = "Updater does not have any endpoints set.";
inline constexpr std::string_view kInsecureEndpointText =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view kNoExtractPathText =
    "Failed to determine updater package extract path.";
inline constexpr std::string_view kReleaseNotFoundText =
    "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kSignatureMismatchText = "The signature verification failed";
inline constexpr std::string_view kUrlParseErrorText = "invalid URL";

inline UpdateError update_error(std::string_view text) { return UpdateError{std::string(text)}; }

}  // namespace updater
