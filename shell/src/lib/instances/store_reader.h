#pragma once

// The reader of "instances.json": one JSON value (RFC 8259) in one of the accepted forms.
//
//   store:    {"instances": LIST, "active": "id"}   or   [LIST]   or   [LIST, "id"]
//   LIST:     [INSTANCE, ...]   (may be empty)
//   INSTANCE: {"id": "…", "name": "…", "address": "…"}   or   ["id", "name", "address"]
//
// Object members come in any order; members of other names are skipped, whatever their value:
// any valid JSON, numbers of any size and strings with a lone surrogate escape included. The
// texts that are kept must be Unicode text, so a lone surrogate there refuses the file.
// "active" may be missing (then empty). A repeated "instances", "active", "id", "name" or
// "address" refuses the text, as does any syntax error (also inside a skipped value), or anything
// but JSON white space after the value. One UTF-8 byte-order mark at the very start of a store
// text is skipped; anywhere else it refuses the text.
//
// Pure functions of their argument, any thread. A refusal is a value carrying a reason for
// developers (the records are called "struct Store" and "struct Instance"); it is shown to nobody.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "shell/src/lib/instances/store.h"

namespace brindlemoor {

// Reads the whole text as a Store. `active` is taken as the file has it, not repaired.
[[nodiscard]] base::Result<Store, std::string> read_store_text(std::string_view text);

// Reads a text that holds only the list of instances (the LIST above), by the same rules.
[[nodiscard]] base::Result<std::vector<Instance>, std::string> read_instances(
    std::string_view text);

}  // namespace brindlemoor
