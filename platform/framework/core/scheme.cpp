// The application's scheme: page commands sent to the command path, and embedded pages for local
// web views. Every decision on a request is taken before anything runs, and before its body is
// read.

#include <utility>

#include "platform/base/text.h"
#include "platform/framework/app_origin.h"
#include "platform/framework/assets.h"
#include "platform/framework/core/access.h"
#include "platform/framework/core/app_core.h"
#include "platform/framework/core/command_routing.h"
#include "platform/framework/core/page_api.h"
#include "platform/url/url.h"

namespace fw::detail {
namespace {

// Far above any command's arguments; a longer body is refused unread.
constexpr std::size_t kCommandBodyLimit = std::size_t{1} << 20;

SchemeResponse json_response(int status, std::string body,
                             const std::optional<std::string>& origin) {
  SchemeResponse response;
  response.status = status;
  response.content_type = "application/json";
  response.body = std::move(body);
  // A refused remote page may read why it was refused.
  if (origin) response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  return response;
}

SchemeResponse refusal(int status, std::string_view text,
                       const std::optional<std::string>& origin) {
  return json_response(status, nlohmann::json(text).dump(), origin);
}

// The media type of a Content-Type value, lower case, without parameters and blanks.
std::string media_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return base::ascii_lowered(type);
}

// Compares without stopping at the first difference, so that timing tells nothing about the key.
bool same_key(std::string_view given, std::string_view key) {
  if (given.size() != key.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ key[i]);
  }
  return difference == 0;
}

// The command's name: the decoded value of the first "cmd" pair of the request's query.
std::string command_name(std::string_view query) {
  url::QueryPairReader reader = url::read_query_pairs(query);
  while (auto pair = reader.next()) {
    if (pair->first == "cmd") return std::move(pair->second);
  }
  return {};
}

// What a local page posts with its command: {key, args} or {key, raw}.
struct Message {
  std::string key;
  std::optional<nlohmann::json> args;  // nothing for a bytes payload
};

// The posted message; its body is read only now, and only up to the limit.
base::Result<Message, SchemeResponse> posted_message(const SchemeRequest& request,
                                                     const std::optional<std::string>& origin) {
  // 1. Only a JSON POST is a command message; no-cors and form posts never are.
  if (request.method != "POST") {
    SchemeResponse response = refusal(405, "page commands are posted", origin);
    response.headers.emplace_back("Allow", "POST");
    return base::unexpected(std::move(response));
  }
  if (media_type(request.content_type) != "application/json") {
    return base::unexpected(refusal(400, "page commands are sent as application/json", origin));
  }
  // 2. A body beyond the limit is refused unread; one that cannot be read to its end is no message.
  base::Result<std::string, SchemeBodyFailure> body = std::string();
  if (request.body) body = request.body(kCommandBodyLimit);
  if (!body && body.error() == SchemeBodyFailure::TooLong) {
    return base::unexpected(refusal(413, "page command too large", origin));
  }
  if (!body) return base::unexpected(refusal(400, "page command body unreadable", origin));
  // 3. The envelope.
  nlohmann::json envelope = nlohmann::json::parse(*body, nullptr, false);
  if (!envelope.is_object()) {
    return base::unexpected(refusal(400, "malformed page command", origin));
  }
  Message message;
  if (auto key = envelope.find("key"); key != envelope.end() && key->is_string()) {
    message.key = key->get<std::string>();
  }
  message.args = nlohmann::json::object();
  if (auto raw = envelope.find("raw"); raw != envelope.end()) {
    if (!raw->is_string()) return base::unexpected(refusal(400, "malformed page command", origin));
    message.args.reset();
  } else if (auto given = envelope.find("args"); given != envelope.end()) {
    message.args = std::move(*given);
  }
  return message;
}

void handle_command_message(AppCore& core, const std::shared_ptr<WebviewRecord>& webview,
                            SchemeRequest request, std::function<void(SchemeResponse)> respond) {
  const std::optional<std::string> origin = request.origin;
  // 1. The sender must be a web view of this application.
  if (!webview || !core.webview_alive(*webview)) {
    return respond(refusal(400, "page command from an unknown web view", origin));
  }
  // 2. Who sent it: a document of the local origin in a local web view, or a remote one.
  Sender sender;
  sender.webview_label = webview->label;
  sender.window_label = webview->window->label;
  sender.local = webview->local && (!origin || *origin == kAppOrigin);
  if (!sender.local) sender.origin = origin.value_or("null");
  // 3. The command's name stands in the address, so that the access rule decides before anything
  // of the body is read.
  std::string command = command_name(request.query);
  if (command.empty()) return respond(refusal(400, "malformed page command", origin));
  AccessDecision decision = decide_access(core.context(), command, sender);
  if (decision.outcome == AccessDecision::Outcome::Refused) {
    return respond(refusal(400, decision.refusal, origin));
  }
  // 4. A page of another origin gets no further: the engine would take its body into this
  // process, so its web process sends none, and none is read here.
  if (!sender.local) {
    return respond(refusal(403, "page commands of other origins are not served", origin));
  }
  // 5. The message, and in it the page-command key.
  auto message = posted_message(request, origin);
  if (!message) return respond(std::move(message).error());
  if (!same_key(message.value().key, core.page_command_key)) {
    return respond(refusal(400, "page command without the page-command key", origin));
  }

  // 6. From here on the request is answered exactly once, on the loop thread.
  std::weak_ptr<AppCore> weak = core.weak_from_this();
  auto responder = [weak, respond = std::move(respond), origin](CommandReply reply) {
    int status = reply.kind == CommandReply::Kind::Resolve ? 200 : 400;
    SchemeResponse response = json_response(status, std::move(reply.json), origin);
    auto owner = weak.lock();
    if (owner && !owner->runtime().on_loop_thread()) {
      owner->runtime().post([respond, response = std::move(response)] { respond(response); });
      return;
    }
    respond(std::move(response));
  };
  CommandRequest command_request(core.handle(), std::move(command), webview->label,
                                 std::move(message.value().args), std::move(responder));
  route_command(core, decision, webview->id, std::move(command_request));
}

void serve_asset(AppCore& core, const std::shared_ptr<WebviewRecord>& webview,
                 const SchemeRequest& request, std::function<void(SchemeResponse)> respond) {
  SchemeResponse response;
  response.content_type = "text/plain";
  // Embedded pages belong to local web views only; a remote page may not frame or fetch them.
  if (!webview || !webview->local) {
    response.status = 403;
    response.body = "forbidden";
    return respond(std::move(response));
  }
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.headers.emplace_back("Allow", "GET, HEAD");
    return respond(std::move(response));
  }
  const Assets* assets = core.context().assets.get();
  auto resolved = assets ? resolve_asset(*assets, request.path) : std::nullopt;
  if (!resolved) {
    response.status = 404;
    response.body = "not found";
    return respond(std::move(response));
  }
  response.status = 200;
  response.content_type = resolved->mime_type;
  if (request.method == "GET") response.body.assign(resolved->bytes.begin(), resolved->bytes.end());
  respond(std::move(response));
}

}  // namespace

void AppCore::on_scheme_request(WebviewId webview, SchemeRequest request,
                                std::function<void(SchemeResponse)> respond) {
  auto record = webview_record(webview);
  if (request.path == kIpcPath) {
    handle_command_message(*this, record, std::move(request), std::move(respond));
  } else {
    serve_asset(*this, record, request, std::move(respond));
  }
}

}  // namespace fw::detail

namespace fw {

SchemeBodyReader scheme_body(std::string body) {
  return
      [body = std::move(body)](std::size_t limit) -> base::Result<std::string, SchemeBodyFailure> {
        if (body.size() > limit) return base::unexpected(SchemeBodyFailure::TooLong);
        return body;
      };
}

}  // namespace fw
