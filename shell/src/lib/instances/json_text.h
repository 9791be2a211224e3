#pragma once

// JSON strings (RFC 8259, section 7) as this program writes them, in the store file and in the
// answers to the rail page alike: the quotation mark and the backslash escaped, \b \t \n \f \r
// for those five controls, \u00XX in lower-case hex for the other characters below 0x20, and
// everything else (the solidus, 0x7F, all non-ASCII text) as its own bytes.
//
// Pure function, any thread. The text's bytes are written as they are; it is not checked for
// valid UTF-8.

#include <string>
#include <string_view>

namespace brindlemoor {

// Appends the text as a JSON string, quotation marks included.
void write_json_string(std::string& out, std::string_view text);

}  // namespace brindlemoor
