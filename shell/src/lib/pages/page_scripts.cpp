/*
 * Serves the two page scripts from text constants compiled in from the included file: the
 * link-click script goes out unchanged, and the footer script is copied with its quoted
 * placeholder replaced by the platform name.
 */
#include "shell/src/lib/pages/page_scripts.h"

#include <nlohmann/json.hpp>

#include "platform/base/panic.h"

namespace brindlemoor {
namespace {

#include "shell/src/lib/pages/page_scripts.inc"

// Stands in the footer script, quotes included, where the platform name's literal goes.
constexpr std::string_view kPlatformPlaceholder = "\"@PLATFORM@\"";

}  // namespace

std::string_view link_click_script() { return kLinkClickJs; }

void add_link_script(fw::WebviewBuilder& builder) {
  fw::add_page_start_script(builder, std::string(kLinkClickJs));
}

std::string footer_script(std::string_view platform) {
  std::string script(kFooterJs);
  auto at = script.find(kPlatformPlaceholder);
  if (at == std::string::npos) base::panic("the footer script has no place for the platform name");
  // The placeholder's own quotes are replaced too, so the JSON dump supplies them; the replace
  // handler turns bytes that are not UTF-8 into U+FFFD instead of throwing.
  script.replace(
      at, kPlatformPlaceholder.size(),
      nlohmann::json(platform).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  return script;
}

}  // namespace brindlemoor
