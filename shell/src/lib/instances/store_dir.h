#pragma once

// Where "instances.json" lives: the folder named by BRINDLEMOOR_CONFIG_DIR when that variable is
// set and not empty, else the application's configuration folder.
//
// The variable is read anew at every call; nothing is cached. Any thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw {
class ApplicationHandle;
}

namespace brindlemoor {

inline constexpr const char* kConfigDirVariable = "BRINDLEMOOR_CONFIG_DIR";

// The rule alone. `raw_value` is the variable's value as the environment holds it, absent when
// it is not set. A value of at least one byte is the folder, unaltered: not trimmed (blanks count),
// not made absolute, not checked. Otherwise `fallback` is asked, and only then.
[[nodiscard]] std::optional<std::filesystem::path> choose_store_dir(
    std::optional<std::string_view> raw_value,
    const std::function<std::optional<std::filesystem::path>()>& fallback);

// The store folder of the running application: the rule above over BRINDLEMOOR_CONFIG_DIR and
// the framework's per-application configuration folder. Nothing when the variable is unset or
// empty and the framework cannot name that folder (its error is dropped).
[[nodiscard]] std::optional<std::filesystem::path> store_dir(const fw::ApplicationHandle& app);

// The value of an environment variable as raw bytes, without any check of its encoding; absent
// when it is not set.
[[nodiscard]] std::optional<std::string> env_value_raw(const char* name);

}  // namespace brindlemoor
