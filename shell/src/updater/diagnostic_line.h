#pragma once

// The line that every update check writes to standard error:
//
//   Update-Prüfung https://brindlemoor.de/download/latest.json: Ok(Some("0.4.5"))
//
// with the outcome as Ok(Some("<version>")), Ok(None) or Err("<error text>"). Pure functions
// except write_diagnostic_line; any thread.

#include <string>
#include <string_view>

#include "shell/src/updater/manifest_check.h"

namespace brindlemoor {

// The text in quotation marks: '"' and '\' get a backslash before them; NUL, tab, line feed and
// carriage return become \0, \t, \n, \r; any other character that cannot be printed (general
// categories Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs except the space) becomes \u{<lower-case hex>};
// everything else, non-ASCII letters included, stays. A byte that is not valid UTF-8 counts as
// U+FFFD.
std::string quoted_text(std::string_view text);

// "Update-Prüfung <endpoint>: <outcome>" and one line feed; the endpoint as it is.
std::string diagnostic_line(std::string_view endpoint, const CheckOutcome& outcome);

// Writes the line to standard error; a failed write changes nothing.
void write_diagnostic_line(std::string_view line);

}  // namespace brindlemoor
