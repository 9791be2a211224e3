#include "shell/src/updater/manifest_check.h"

#include <utility>
#include <vector>

#include "platform/updater/check_update.h"
#include "platform/updater/updater.h"
#include "platform/url/url.h"

namespace brindlemoor {

CheckOutcome check_endpoint(const fw::ApplicationHandle& app, std::string_view endpoint) {
  // 1. Only an absolute URL can be an endpoint.
  auto address = url::url_parse(endpoint);
  if (!address) return base::unexpected(updater::update_error(updater::kNoEndpointsText));

  // 2. A checker of our own that holds exactly this endpoint.
  updater::UpdateChecker checker = updater::new_update_checker(app);
  std::vector<url::Url> endpoints;
  endpoints.push_back(std::move(*address));
  if (auto set = updater::set_update_endpoints(checker, std::move(endpoints)); !set) {
    return base::unexpected(std::move(set).error());
  }

  // 3. Built and asked; checker and updater end with this call.
  auto built = updater::build_updater(std::move(checker));
  if (!built) return base::unexpected(std::move(built).error());
  return updater::check_update(*built);
}

CheckOutcome wait_for_check(const fw::ApplicationHandle& app, std::string_view endpoint) {
  return check_endpoint(app, endpoint);
}

}  // namespace brindlemoor
