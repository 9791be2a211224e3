/*
 * Sets LANG for a program about to start, and checks that the system can build that locale.
 */
#include "shell/tests/user_locale.h"

#include <cstdlib>
#include <stdexcept>

#include <locale.h>

namespace brindlemoor::testing {

void use_locale(const std::string& name) {
  for (const char* outranking : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(outranking);
  ::setenv("LANG", name.c_str(), 1);
  // Only a probe: the locale object is freed at once, and the process's own locale is never
  // switched.
  locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
  if (locale == nullptr) {
    throw std::runtime_error("the system has no locale " + name +
                             " (scripts/install-deps.sh test generates it)");
  }
  ::freelocale(locale);
}

}  // namespace brindlemoor::testing
