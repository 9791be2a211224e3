// Routing page commands that passed the access check, and the framework's own command groups.

#include "platform/framework/core/command_routing.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/framework/core/command_args.h"
#include "platform/framework/core/event_delivery.h"
#include "platform/framework/event.h"

namespace fw::detail {
namespace {

// The framework's version as pages may ask for it.
constexpr std::string_view kFrameworkVersion = "1.0.0";

// Built-in groups this framework offers no commands of; a granted call there is refused plainly.
constexpr std::array<std::string_view, 7> kUnimplementedGroups = {
    "image", "menu", "path", "resources", "tray", "webview", "window"};

// This text starts with a capital letter and differs from the lowercase "not implemented" text.
// The two tell an unknown command apart from a known group that has no commands.
void reject_not_found(CommandRequest& request) {
  request.answer(CommandReply::reject("Command " + request.command() + " not found"));
}

void reject_not_implemented(CommandRequest& request) {
  request.answer(CommandReply::reject("command " + request.command() + " is not implemented"));
}

// The value is sent as JSON text: nullptr becomes "null" and strings keep their quotes.
void resolve_value(CommandRequest& request, const nlohmann::json& value) {
  request.answer(CommandReply::resolve(value.dump()));
}

void to_application(AppCore& core, CommandRequest& request) {
  CommandHandler handler = core.command_handler;
  // A handler that declines without answering leads to "not found". One that claims the request
  // but never answers leaves the rejection to the request's destructor.
  bool taken = handler && handler(request);
  if (!taken && !request.answered()) reject_not_found(request);
}

std::optional<std::string> read_event_name(CommandRequest& request) {
  auto name = read_command_argument<std::string>(request, "event");
  if (!name) return std::nullopt;
  if (!is_valid_event_name(*name)) {
    request.answer(CommandReply::reject(invalid_event_name_text(*name)));
    return std::nullopt;
  }
  return name;
}

std::optional<std::uint64_t> read_listener_id(CommandRequest& request, std::string_view key) {
  // Accepts non-negative whole numbers in either storage form; -1 or 1.5 is refused with "expected
  // u64".
  auto value = read_argument(request, key, "u64", [](const nlohmann::json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
  });
  if (!value) return std::nullopt;
  return value->get<std::uint64_t>();
}

std::optional<nlohmann::json> read_payload(CommandRequest& request) {
  // Every value is accepted, and an absent payload becomes null.
  return read_argument(
      request, "payload", "any value", [](const nlohmann::json&) { return true; },
      Presence::Optional);
}

void event_group(AppCore& core, CommandRequest& request, WebviewId sender,
                 std::string_view command) {
  if (command == "listen") {
    auto event = read_event_name(request);
    if (!event) return;
    auto id = read_listener_id(request, "handler");
    if (!id) return;
    add_listener(core, sender, std::move(*event), *id);
    // The listener is confirmed with the id the page supplied.
    resolve_value(request, *id);
  } else if (command == "unlisten") {
    auto event = read_event_name(request);
    if (!event) return;
    auto id = read_listener_id(request, "eventId");
    if (!id) return;
    remove_listener(core, sender, *event, *id);
    // Resolves null whether or not a matching listener was found.
    resolve_value(request, nullptr);
  } else if (command == "emit" || command == "emit_to") {
    std::optional<std::string> target;
    if (command == "emit_to") {
      // Arguments are read in a fixed order (target, event, payload), and the first one that fails
      // decides the rejection text.
      target = read_command_argument<std::string>(request, "target");
      if (!target) return;
    }
    auto event = read_event_name(request);
    if (!event) return;
    auto payload = read_payload(request);
    if (!payload) return;
    // A page learns nothing about who listened; delivery failures stay with the host.
    (void)deliver_event_now(core, target, *event, payload->dump());
    resolve_value(request, nullptr);
  } else {
    reject_not_found(request);
  }
}

void app_group(AppCore& core, CommandRequest& request, std::string_view command) {
  const Config& config = core.context().config;
  if (command == "version") {
    resolve_value(request, config.version);
  } else if (command == "name") {
    resolve_value(request, config.product_name);
  } else if (command == "identifier") {
    resolve_value(request, config.identifier);
  } else if (command == "bundle_type") {
    // No installer kind of this desktop is one the updater knows.
    resolve_value(request, "unknown");
  } else if (command == "supports_multiple_windows") {
    resolve_value(request, true);
  } else if (command == "framework_version") {
    resolve_value(request, kFrameworkVersion);
  } else if (command == "register_listener" || command == "remove_listener") {
    resolve_value(request, nullptr);
  } else {
    reject_not_implemented(request);
  }
}

void to_plugin(AppCore& core, CommandRequest& request, WebviewId sender) {
  // "plugin:" GROUP "|" COMMAND
  std::string_view rest = std::string_view(request.command()).substr(7);
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return reject_not_found(request);
  std::string_view group = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  if (group == "event") return event_group(core, request, sender, command);
  if (group == "app") return app_group(core, request, command);
  // These names are checked before the plugin list, so a plugin with one of these names never
  // receives commands.
  for (std::string_view unimplemented : kUnimplementedGroups) {
    if (group == unimplemented) return reject_not_implemented(request);
  }
  // Only the first plugin with a matching name is asked; later plugins with the same name are
  // never reached.
  for (const Plugin& plugin : core.plugins) {
    if (plugin.name != group) continue;
    auto handler = plugin.command_handler;
    bool taken = handler && handler(request);
    if (!taken && !request.answered()) reject_not_found(request);
    return;
  }
  reject_not_found(request);
}

}  // namespace

// The request is owned here by value. Unless a handler moves it away, it is destroyed on return,
// and the destructor rejects it if it is still unanswered.
void route_command(AppCore& core, const AccessDecision& decision, WebviewId sender,
                   CommandRequest request) {
  switch (decision.outcome) {
    case AccessDecision::Outcome::Refused:
      request.answer(CommandReply::reject(decision.refusal));
      return;
    case AccessDecision::Outcome::ToApplication:
      // The application's handler receives the command even when its name starts with "plugin:".
      to_application(core, request);
      return;
    case AccessDecision::Outcome::Allowed:
      // The rfind call at position 0 is a prefix test for "plugin:".
      if (request.command().rfind("plugin:", 0) == 0) {
        to_plugin(core, request, sender);
      } else {
        to_application(core, request);
      }
      return;
  }
}

}  // namespace fw::detail
