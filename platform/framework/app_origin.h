#pragma once

// The application's own origin: the framework serves its embedded pages there and takes page
// commands there, and the access rules count a document as local only when it has this origin.
// Everything that names the origin takes it from here: the core, the GTK runtime, its web-process
// extension (which links nothing of the framework, so this header includes nothing of it) and the
// page API script (the core writes the origin into it).
//
// Plain constants; any thread.

#include <string_view>

namespace fw {

inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppHost = "localhost";
// The origin's serialisation: scheme "://" host; no port.
inline constexpr std::string_view kAppOrigin = "app://localhost";

static_assert(kAppOrigin.substr(0, kAppScheme.size()) == kAppScheme &&
                  kAppOrigin.substr(kAppScheme.size(), 3) == "://" &&
                  kAppOrigin.substr(kAppScheme.size() + 3) == kAppHost,
              "the origin is the scheme and the host");

// Whether a serialised address (scheme in lower case, as parsers and the engine write it) lies on
// the application's origin: the origin followed by its path, query or fragment, or by nothing.
// Exact, as origins are compared: another host, a port or credentials make another address.
constexpr bool lies_on_app_origin(std::string_view address) {
  if (!address.starts_with(kAppOrigin)) return false;
  std::string_view rest = address.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace fw
