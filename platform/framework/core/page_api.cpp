// The page scripts, embedded from core/js at build time.

#include "platform/framework/core/page_api.h"

#include <array>

#include "platform/framework/context.h"

namespace fw {
namespace {

#include "platform/framework/core/page_scripts.inc"

constexpr std::array<std::string_view, 4> kPageApiScripts = {kPageApiJs, kDialogMemberJs,
                                                             kOpenerMemberJs, kUpdaterMemberJs};

}  // namespace

std::span<const std::string_view> page_api_scripts() { return kPageApiScripts; }

namespace detail {

std::string fill_page_command_key(std::string script, std::string_view key) {
  for (std::size_t at = script.find(kPageCommandKeyPlaceholder); at != std::string::npos;
       at = script.find(kPageCommandKeyPlaceholder, at + key.size())) {
    script.replace(at, kPageCommandKeyPlaceholder.size(), key);
  }
  return script;
}

std::string_view dialog_plugin_script() { return kDialogPluginJs; }
std::string_view opener_plugin_script() { return kOpenerPluginJs; }

}  // namespace detail
}  // namespace fw
