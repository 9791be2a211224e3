#pragma once

// Reading a page command's arguments, shared by the public readers (command.h) and the built-in
// command groups. On failure the request is rejected with the invalid-args text and nothing is
// returned.
//
// Threading: as the request (the loop thread).

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/framework/command.h"

namespace fw::detail {

// The type-mismatch text: "invalid type: integer `5`, expected a string".
std::string type_mismatch_text(const nlohmann::json& value, std::string_view expected);

// The argument under `key` when `accepts` takes it; `expected` names the wanted type in the
// mismatch text ("a string"). A missing key fails unless `optional` is set, which yields null.
enum class Presence { Required, Optional };
std::optional<nlohmann::json> read_argument(CommandRequest& request, std::string_view key,
                                            std::string_view expected,
                                            bool (*accepts)(const nlohmann::json&),
                                            Presence presence = Presence::Required);

}  // namespace fw::detail
