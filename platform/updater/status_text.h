#pragma once

// An HTTP status as the updater's messages write it: the number and its standard reason phrase,
// "404 Not Found" (RFC 9110, section 15, and the registered codes beside it). Pure; any thread.

#include <string>

namespace updater {

// "<code> <reason>"; "<code> <unknown status code>" for a code without a registered phrase.
std::string status_text(long code);

}  // namespace updater
