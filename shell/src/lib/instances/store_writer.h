#pragma once

// The writer of "instances.json": one fixed layout, byte for byte.
//
//   {
//     "instances": [
//       {
//         "id": "i0a1b2c3d",
//         "name": "Beispiel",
//         "address": "https://example.org/"
//       }
//     ],
//     "active": "i0a1b2c3d"
//   }
//
// UTF-8 without a byte-order mark, line feeds, two spaces per level, no line feed after the last
// "}". An empty list is "[]" on the line of its key. In strings only the quotation mark, the
// backslash and the characters below 0x20 are escaped (\b \t \n \f \r, else \u00XX in lower-case
// hex); "/", 0x7F and all non-ASCII text stand as they are.
//
// Pure function, any thread; it cannot fail. Texts are written as the bytes they hold.

#include <string>

#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

[[nodiscard]] std::string write_store_text(const Store& store);

}  // namespace brindlemoor
