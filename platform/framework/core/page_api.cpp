// The page scripts, embedded from core/js at build time.

#include "platform/framework/core/page_api.h"

#include <array>

#include "platform/framework/app_origin.h"
#include "platform/framework/context.h"

namespace fw {
namespace {

#include "platform/framework/core/page_scripts.inc"

// The page API script, the one with placeholders, comes first, then the dialog, opener and updater
// members.
constexpr std::array<std::string_view, 4> kPageApiScripts = {kPageApiJs, kDialogMemberJs,
                                                             kOpenerMemberJs, kUpdaterMemberJs};

}  // namespace

std::span<const std::string_view> page_api_scripts() { return kPageApiScripts; }

namespace detail {

namespace {

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

}  // namespace

std::string fill_page_api_placeholders(std::string script, std::string_view key) {
  // The key is filled first, then the origin.
  script = replace_all(std::move(script), kPageCommandKeyPlaceholder, key);
  return replace_all(std::move(script), kAppOriginPlaceholder, kAppOrigin);
}

std::string_view dialog_plugin_script() { return kDialogPluginJs; }
std::string_view opener_plugin_script() { return kOpenerPluginJs; }

}  // namespace detail
}  // namespace fw
