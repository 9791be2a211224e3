// Handing addresses to the system's default handler, and the opener plugin.

#include "platform/framework/opener.h"

#include <algorithm>
#include <array>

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
  // 3. The system's handler runs by way of the loop.
  auto core = state.app();
  if (!core) return base::unexpected(detail::loop_gone_error());
  return core->run_or_post(
      [core, href = parsed->href()] { return core->runtime().open_uri(href); });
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
