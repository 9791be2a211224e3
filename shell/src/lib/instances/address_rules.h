#pragma once

// The address rules: which texts a user may give as an instance's address, their one canonical
// form, whether two addresses lead to the same site, and the one way a new instance enters the
// Store.
//
// A refusal is a German message for the user, returned as it stands (no code, no placeholder).
// normalize_address and same_site are pure functions (any thread). add_instance_to_store changes
// the Store in place and takes no lock: the caller holds the store lock, or owns the Store.

#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/url/url.h"
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

inline constexpr std::string_view kMessageAddressEmpty = "Bitte eine Adresse eingeben.";
inline constexpr std::string_view kMessageAddressUnreadable = "Die Adresse ist nicht lesbar.";
inline constexpr std::string_view kMessageAddressNotHttps =
    "Bitte eine Adresse mit https:// angeben.";
inline constexpr std::string_view kMessageAddressDuplicate =
    "Diese Adresse gibt es schon in der Leiste.";

// The parsed URL of an acceptable address: "https" (added in front when the text holds no
// "://"), or "http" on exactly "localhost" or "127.0.0.1". Its href is the canonical text.
[[nodiscard]] base::Result<url::Url, std::string> normalize_address(std::string_view address);

// Same host text and same effective port (explicit, else the scheme's default); scheme, user,
// path, query and fragment play no part. Symmetric.
[[nodiscard]] bool same_site(const url::Url& a, const url::Url& b);

// Validates the address, refuses a second instance of a site already in the Store, derives the
// name (the typed one trimmed and cut to 60 characters, else the host without leading "www.")
// and a random id, appends the new instance at the end and makes it active. Returns the new
// instance. After a message the Store is exactly as it was.
[[nodiscard]] base::Result<Instance, std::string> add_instance_to_store(Store& store,
                                                                        std::string_view name,
                                                                        std::string_view address);

}  // namespace brindlemoor
