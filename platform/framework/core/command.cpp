// Page command requests: answering exactly once, and reading arguments by key.

#include "platform/framework/command.h"

#include <utility>

#include "platform/base/panic.h"
#include "platform/framework/core/command_args.h"

namespace fw {

CommandRequest::CommandRequest(ApplicationHandle app, std::string command,
                               std::string webview_label, std::optional<nlohmann::json> args,
                               Responder responder)
    : app_(std::move(app)),
      command_(std::move(command)),
      webview_label_(std::move(webview_label)),
      args_(std::move(args)),
      responder_(std::move(responder)) {}

// Taking the responder with exchange leaves the moved-from request without one, so its destructor
// sends no second reply. The source keeps a copy of the application handle.
CommandRequest::CommandRequest(CommandRequest&& other) noexcept
    : app_(other.app_),
      command_(std::move(other.command_)),
      webview_label_(std::move(other.webview_label_)),
      args_(std::move(other.args_)),
      responder_(std::exchange(other.responder_, nullptr)) {}

CommandRequest::~CommandRequest() {
  // Whoever took the request and let it go without a word still owes the page its answer.
  if (responder_) {
    // The responder is cleared before it runs, so the page gets exactly one rejection even if the
    // call re-enters this request.
    auto respond = std::exchange(responder_, nullptr);
    respond(CommandReply::reject("Command " + command_ + " returned without an answer"));
  }
}

void CommandRequest::answer(CommandReply reply) {
  // A cleared responder means the request was already answered, so a second answer is a panic
  // rather than a second reply.
  if (!responder_) base::panic("command " + command_ + " was answered twice");
  // Clearing first also makes a nested answer from inside the responder panic, and it keeps the
  // destructor from rejecting afterwards.
  auto respond = std::exchange(responder_, nullptr);
  respond(std::move(reply));
}

namespace detail {

// Builds the text that follows "invalid type:". Strings keep their JSON quotes, so "abc" shows as
// string "abc"; other scalars go in backticks; objects and any remaining kinds fall to "map".
std::string type_mismatch_text(const nlohmann::json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      found = "null";
      break;
    case nlohmann::json::value_t::boolean:
      found = "boolean `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      found = "integer `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_float:
      found = "floating point `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::string:
      found = "string " + value.dump();
      break;
    case nlohmann::json::value_t::array:
      found = "sequence";
      break;
    default:
      found = "map";
      break;
  }
  return "invalid type: " + found + ", expected " + std::string(expected);
}

std::optional<nlohmann::json> read_argument(CommandRequest& request, std::string_view key,
                                            std::string_view expected,
                                            bool (*accepts)(const nlohmann::json&),
                                            Presence presence) {
  const std::string& command = request.command();
  // Rejecting answers the request, so a caller that gets nothing back must not answer it again.
  auto reject = [&](const std::string& reason) {
    request.answer(CommandReply::reject("invalid args `" + std::string(key) + "` for command `" +
                                        command + "`: " + reason));
    return std::nullopt;
  };
  // Missing parsed arguments mean the call carried raw bytes, and no key can be read from them.
  if (!request.args()) {
    return reject("command " + command + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  const nlohmann::json& args = *request.args();
  // Arguments that are not an object are treated as if the key were missing.
  auto found = args.is_object() ? args.find(key) : args.end();
  if (!args.is_object() || found == args.end()) {
    // An optional absent key yields a JSON null, which a caller that dumps it sends as "null".
    if (presence == Presence::Optional) return nlohmann::json();
    return reject("command " + command + " missing required key " + std::string(key));
  }
  // A key that is present with the wrong type fails even when the key is optional.
  if (!accepts(*found)) return reject(type_mismatch_text(*found, expected));
  return *found;
}

}  // namespace detail

template <>
std::optional<std::string> read_command_argument<std::string>(CommandRequest& request,
                                                              std::string_view key) {
  // A JSON null under a required key fails here as the mismatch "null, expected a string".
  auto value = detail::read_argument(request, key, "a string",
                                     [](const nlohmann::json& v) { return v.is_string(); });
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

template <>
std::optional<bool> read_command_argument<bool>(CommandRequest& request, std::string_view key) {
  auto value = detail::read_argument(request, key, "a boolean",
                                     [](const nlohmann::json& v) { return v.is_boolean(); });
  if (!value) return std::nullopt;
  return value->get<bool>();
}

}  // namespace fw
