// Handing addresses to the system's default handler, and the opener plugin.

#include "platform/framework/opener.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/base/text.h"
#include "platform/framework/command.h"
#include "platform/framework/core/app_core.h"
#include "platform/framework/core/facilities.h"
#include "platform/framework/core/page_api.h"
#include "platform/url/url.h"

namespace fw {
namespace {

// Other schemes could start local programs or open local files; only these reach the system.
constexpr std::array<std::string_view, 4> kOpenableSchemes = {"http", "https", "mailto", "tel"};

bool handle_opener_command(CommandRequest& request) {
  if (request.command() != "plugin:opener|open_url") return false;
  auto address = read_command_argument<std::string>(request, "url");
  if (!address) return true;
  auto opened = open_url_in_browser(opener_state(request.app()), *address);
  if (opened) {
    request.answer(CommandReply::resolve("null"));
  } else {
    request.answer(CommandReply::reject(opened.error().message));
  }
  return true;
}

// Percent-decoded until nothing changes: a mail program may decode an address before it splits it
// into fields, and one that decodes twice reads "%253F" as "?".
std::string decoded_fully(std::string_view text) {
  std::string decoded(text);
  for (std::string next = url::percent_decode(decoded); next != decoded;
       next = url::percent_decode(decoded)) {
    decoded = std::move(next);
  }
  return decoded;
}

// Whether any reading of a piece of a mail address names an attachment field: decoded, and split at
// every "?", "&" and ";" at which mail programs split fields, a field whose name (with "+" read as
// a blank, blanks around it dropped) is "attach" or "attachment" in any letter case.
bool names_an_attachment(std::string_view text) {
  const std::string decoded = decoded_fully(text);
  const std::string_view all = decoded;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = std::min(all.find_first_of("?&;", start), all.size());
    std::string name(all.substr(start, end - start));
    name.resize(std::min(name.find('='), name.size()));
    std::replace(name.begin(), name.end(), '+', ' ');
    const std::string lowered = base::ascii_lowered(base::trim(name));
    if (lowered == "attach" || lowered == "attachment") return true;
    start = end + 1;
  }
  return false;
}

// A mail address as it may reach the system's mail program, or nothing when it may not. Some mail
// programs attach the local file that an "attach" field names, and read fields from wherever they
// find a "?" once they have decoded the address.
std::optional<std::string> mail_address_to_hand_on(const url::Url& address) {
  // 1. The addressees may hide no "?" and no attachment field in any spelling.
  std::string_view addressees = address.path();
  if (decoded_fully(addressees).find('?') != std::string::npos || names_an_attachment(addressees)) {
    return std::nullopt;
  }
  // 2. Every field stays as it was written, unless some reading of it asks for an attachment.
  std::string href = "mailto:" + std::string(addressees);
  if (std::optional<std::string_view> query = address.query()) {
    std::string kept;
    bool first = true;
    for (std::size_t start = 0; start <= query->size();) {
      std::size_t end = std::min(query->find('&', start), query->size());
      std::string_view field = query->substr(start, end - start);
      if (!names_an_attachment(field)) {
        kept += first ? "?" : "&";
        kept += field;
        first = false;
      }
      start = end + 1;
    }
    href += kept;
  }
  // 3. A mail address has no fragment; a mail program would read one as more fields.
  return href;
}

}  // namespace

bool is_openable_address(const url::Url& address) {
  return std::find(kOpenableSchemes.begin(), kOpenableSchemes.end(), address.scheme()) !=
         kOpenableSchemes.end();
}

Result<void> open_url_in_browser(const OpenerState& state, std::string_view address) {
  // 1. Only an address that parses can be judged.
  auto parsed = url::url_parse(address);
  if (!parsed) {
    return base::unexpected(Error{ErrorKind::Refused, "not an address: " + std::string(address)});
  }
  // 2. Only the schemes of the web, mail and telephone are handed on.
  if (!is_openable_address(*parsed)) {
    return base::unexpected(
        Error{ErrorKind::Refused,
              "addresses with the scheme " + std::string(parsed->scheme()) + " are not opened"});
  }
  // 3. A mail address goes as a mail program may see it, or not at all.
  std::string href = parsed->href();
  if (parsed->scheme() == "mailto") {
    std::optional<std::string> mail = mail_address_to_hand_on(*parsed);
    if (!mail) {
      return base::unexpected(
          Error{ErrorKind::Refused, "a mail address whose addressees hide fields is not opened"});
    }
    href = std::move(*mail);
  }
  // 4. The system's handler runs by way of the loop.
  auto core = state.app();
  if (!core) return base::unexpected(detail::loop_gone_error());
  return core->run_or_post(
      [core, href = std::move(href)] { return core->runtime().open_uri(href); });
}

Plugin opener_plugin() {
  Plugin plugin;
  plugin.name = "opener";
  plugin.page_script = std::string(detail::opener_plugin_script());
  plugin.init = [](const ApplicationHandle& app,
                   const nlohmann::json&) -> Result<std::shared_ptr<void>> {
    return std::shared_ptr<void>(std::make_shared<OpenerState>(detail::shared_core(app)));
  };
  plugin.command_handler = handle_opener_command;
  return plugin;
}

}  // namespace fw
