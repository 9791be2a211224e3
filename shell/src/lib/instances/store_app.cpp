// The store's two entry points that need the running application: thin wrappers that find the
// folder through the framework and hand over to the framework-free logic.

#include "platform/framework/app.h"
#include "platform/framework/paths.h"
#include "shell/src/lib/instances/store_dir.h"
#include "shell/src/lib/instances/store_file.h"

namespace brindlemoor {

std::optional<std::filesystem::path> store_dir(const fw::ApplicationHandle& app) {
  const std::optional<std::string> raw = env_value_raw(kConfigDirVariable);
  return choose_store_dir(raw, [&]() -> std::optional<std::filesystem::path> {
    fw::Result<std::filesystem::path> dir = fw::app_settings_dir(fw::path_service(app));
    if (!dir) return std::nullopt;
    return std::move(dir).value();
  });
}

Store load_store(const fw::ApplicationHandle& app) {
  return load_store_in(store_dir(app), real_file_system());
}

}  // namespace brindlemoor
