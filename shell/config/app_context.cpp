/*
 * Assembles the framework context in one pass from the compiled-in configuration, the taken-over
 * asset table, the window icon, package information, the shared access authority and the page API
 * scripts.
 */
#include "shell/config/app_context.h"

#include "shell/config/access_grant.h"
#include "shell/config/app_config.h"
#include "shell/config/window_icon.h"

namespace brindlemoor {

fw::Context build_app_context(std::unique_ptr<fw::Assets> assets) {
  fw::Context context;
  context.config = make_config();
  context.assets = std::move(assets);
  context.default_window_icon = make_default_window_icon();
  context.package_info = make_package_info();
  context.access = std::make_shared<const fw::acl::Authority>(build_access_authority());
  context.page_api_scripts = fw::page_api_scripts();
  return context;
}

}  // namespace brindlemoor
