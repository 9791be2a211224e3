#include "shell/src/lib/instances/store_dir.h"

#include <cstdlib>

namespace brindlemoor {

std::optional<std::filesystem::path> choose_store_dir(
    std::optional<std::string_view> raw_value,
    const std::function<std::optional<std::filesystem::path>()>& fallback) {
  // 1. A set, non-empty value wins as it stands; the framework is not asked.
  if (raw_value && !raw_value->empty()) return std::filesystem::path(*raw_value);
  // 2. Unset or empty: the configuration folder, or nothing when it cannot be had.
  return fallback();
}

std::optional<std::string> env_value_raw(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace brindlemoor
