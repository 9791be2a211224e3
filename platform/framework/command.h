#pragma once

// Page commands as the application's command handler sees them.
//
// A page calls `window.__SHELL__.core.invoke(cmd, args)`; the framework decides who sent it from
// what the page cannot forge (the web view it arrived in and the sender's origin), checks it
// against the access data, and hands commands that are not "plugin:" commands from a local page to
// the application's handler (app.h). The handler answers exactly once through `resolve_command`,
// or returns false without answering, after which the framework rejects the call with
// "Command {} not found".
//
// Threading: requests are handled on the event-loop thread; a request belongs to its handler.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/framework/app.h"

namespace fw {

// How a command's answer settles the page's pending call.
struct CommandReply {
  enum class Kind { Resolve, Reject };
  Kind kind;
  std::string json;  // Resolve: the JSON text the page receives parsed; Reject: a JSON value

  static CommandReply resolve(std::string json_text) {
    return {Kind::Resolve, std::move(json_text)};
  }
  static CommandReply reject(const nlohmann::json& value) { return {Kind::Reject, value.dump()}; }
};

class CommandRequest {
 public:
  using Responder = std::function<void(CommandReply)>;

  CommandRequest(ApplicationHandle app, std::string command, std::string webview_label,
                 std::optional<nlohmann::json> args, Responder responder);
  CommandRequest(CommandRequest&&) noexcept;
  ~CommandRequest();

  const std::string& command() const { return command_; }
  const std::string& webview_label() const { return webview_label_; }
  const ApplicationHandle& app() const { return app_; }
  // The JSON arguments, or nothing when the page sent a raw (bytes) payload.
  const std::optional<nlohmann::json>& args() const { return args_; }
  bool answered() const { return !responder_; }

  // Settles the page's call; a second answer is a broken invariant and panics.
  void answer(CommandReply reply);

 private:
  ApplicationHandle app_;
  std::string command_;
  std::string webview_label_;
  std::optional<nlohmann::json> args_;
  Responder responder_;
};

// The handle of the application that owns the sending web view.
inline ApplicationHandle command_app_handle(const CommandRequest& request) { return request.app(); }

// Reads one argument by key. On failure the request is rejected with
// "invalid args `{key}` for command `{command}`: {reason}", where reason is
// "command {command} missing required key {key}", the type mismatch
// ("invalid type: integer `5`, expected a string"), or for a raw payload
// "command {command} expected a value for key {key} but the IPC call used a bytes payload";
// then nothing is returned and the caller must not answer again.
template <class T>
std::optional<T> read_command_argument(CommandRequest& request, std::string_view key);
template <>
std::optional<std::string> read_command_argument<std::string>(CommandRequest& request,
                                                              std::string_view key);
template <>
std::optional<bool> read_command_argument<bool>(CommandRequest& request, std::string_view key);

inline void resolve_command(CommandRequest& request, CommandReply reply) {
  request.answer(std::move(reply));
}

}  // namespace fw
