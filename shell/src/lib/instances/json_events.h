#pragma once

// JSON text (RFC 8259) read as a stream of events, for readers that build their records as the
// values go by and want to see every member, duplicates included.
//
// Every value that is valid JSON text is accepted, also where no C++ type would hold it: numbers
// are checked for their syntax only, never converted (1e400 and a 400-digit integer pass), and a
// string may hold the escape of a lone surrogate (RFC 8259, section 8.2), which makes it valid
// JSON but no Unicode text. The text must be UTF-8; anything else, a byte-order mark included, is
// a syntax error.
//
// Pure function of its arguments, any thread. Nesting is followed without recursion: its depth
// costs one byte of memory per level and no stack.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace brindlemoor {

enum class JsonEvent {
  Null,
  Boolean,
  Number,
  String,
  Key,
  StartObject,
  EndObject,
  StartArray,
  EndArray
};

struct JsonToken {
  JsonEvent kind;
  // For String and Key: the decoded text, which the handler may move from; nullptr when the string
  // holds a lone surrogate and so is no text. Nullptr for every other kind.
  std::string* text = nullptr;
};

class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  // One event, in the order of the text. False stops the reading.
  virtual bool on_token(const JsonToken& token) = 0;
};

enum class JsonEnd { Complete, StoppedByHandler };

struct JsonSyntaxError {
  std::size_t offset = 0;  // the byte where the text stopped being JSON
  std::string what;
};

// Reads `text` as one JSON value with optional white space around it, handing every event to
// `handler`. Complete once the value and the white space after it are read whole; a syntax error
// found before the handler stopped the reading is returned as such, and nothing is read after it.
[[nodiscard]] base::Result<JsonEnd, JsonSyntaxError> read_json_events(std::string_view text,
                                                                      JsonHandler& handler);

}  // namespace brindlemoor
