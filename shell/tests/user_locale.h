#pragma once

// The user's language for a window test's program: the locale that GTK takes from the
// environment when the program opens its display.

#include <string>

namespace brindlemoor::testing {

// Sets LANG to `name` ("de_DE.UTF-8", "C") and clears what would outrank it (LC_ALL, LC_MESSAGES,
// LANGUAGE). Call before the program starts, on the only thread. Throws std::runtime_error when
// the system lacks the locale (scripts/install-deps.sh test generates the ones the tests use).
void use_locale(const std::string& name);

}  // namespace brindlemoor::testing
