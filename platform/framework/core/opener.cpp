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

// Whether a field of a mail address's query asks for an attachment, by its (decoded) name in any
// letter case.
bool names_an_attachment(std::string_view field) {
  auto pair = url::read_query_pairs(field).next();
  if (!pair) return false;
  const std::string name = base::ascii_lowered(pair->first);
  return name == "attach" || name == "attachment";
}

// A mail address without the fields that ask for an attachment: some mail programs attach the
// local file such a field names. Every other field stays as it was written.
url::Url without_attachment_fields(const url::Url& address) {
  std::optional<std::string_view> query = address.query();
  if (address.scheme() != "mailto" || !query) return address;
  std::string kept;
  bool first = true;
  std::size_t start = 0;
  while (start <= query->size()) {
    std::size_t end = std::min(query->find('&', start), query->size());
    std::string_view field = query->substr(start, end - start);
    if (!names_an_attachment(field)) {
      if (!first) kept += '&';
      kept += field;
      first = false;
    }
    start = end + 1;
  }
  if (first) return url::replace_url_query(address, std::nullopt);
  return url::replace_url_query(address, kept);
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
  // 3. A mail address goes without its attachment fields.
  std::string href = without_attachment_fields(*parsed).href();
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
