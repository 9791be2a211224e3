// The two entry points over a running application (headless runtime): the store folder comes
// from BRINDLEMOOR_CONFIG_DIR or the framework's configuration folder, and loading reads there.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/app.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "shell/src/lib/instances/store_file.h"
#include "shell/src/lib/instances/tests/headless_app.h"
#include "shell/src/lib/instances/tests/test_files.h"

namespace brindlemoor {
namespace {

using namespace test_support;

// Each test gets its own runtime and application. runtime is declared before builder, so it exists
// when new_app_builder receives it. builder is moved away in SetUp, and a failed start ends the
// test there.
class StoreAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = start_headless_app(std::move(builder), *runtime);
    ASSERT_TRUE(app);
  }

  std::shared_ptr<fw::headless::HeadlessRuntime> runtime = fw::headless::new_headless_runtime();
  fw::AppBuilder builder = fw::new_app_builder(runtime);
  std::optional<fw::App> app;
};

// The rows show that a non-empty BRINDLEMOOR_CONFIG_DIR is used as it stands, even when relative.
// Otherwise the identifier is added to XDG_CONFIG_HOME, or else to HOME/.config. With neither set,
// there is no folder.
TEST_F(StoreAppTest, store_dir_follows_the_variable_then_the_configuration_folder) {
  struct Row {
    const char* name;
    const char* variable;     // nullptr: unset
    const char* config_home;  // nullptr: unset
    const char* home;         // nullptr: unset
    std::optional<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"variable_wins", "/srv/bm", "/xdg", "/home/u", "/srv/bm"},
      {"variable_without_any_home", "rel/bm", nullptr, nullptr, "rel/bm"},
      {"unset_takes_xdg_config_home", nullptr, "/xdg", "/home/u", "/xdg/de.brindlemoor.desktop"},
      {"empty_takes_home_config", "", nullptr, "/home/u", "/home/u/.config/de.brindlemoor.desktop"},
      {"nothing_gives_no_folder", nullptr, nullptr, nullptr, std::nullopt},
      {"empty_and_nothing_gives_no_folder", "", nullptr, nullptr, std::nullopt},
  };
  for (const Row& row : rows) {
    ScopedVariable variable("BRINDLEMOOR_CONFIG_DIR", row.variable);
    ScopedVariable config_home("XDG_CONFIG_HOME", row.config_home);
    ScopedVariable home("HOME", row.home);
    std::optional<std::filesystem::path> dir = store_dir(app->handle());
    std::optional<std::string> text;
    if (dir) text = dir->string();
    EXPECT_EQ(text, row.expected) << row.name;
  }
}

// The file's active "x" names no instance and comes back as "a", the first instance.
TEST_F(StoreAppTest, load_store_reads_the_folder_of_the_variable) {
  TempDir dir;
  write_file(dir.path() / "instances.json",
             R"({"instances":[["a","A","https://a.example/"]],"active":"x"})");
  ScopedVariable variable("BRINDLEMOOR_CONFIG_DIR", dir.path().c_str());
  EXPECT_EQ(load_store(app->handle()), (Store{{{"a", "A", "https://a.example/"}}, "a"}));
}

// With all three variables unset there is no folder, and loading gives an empty Store instead of
// failing.
TEST_F(StoreAppTest, load_store_without_any_folder_is_empty) {
  ScopedVariable variable("BRINDLEMOOR_CONFIG_DIR", nullptr);
  ScopedVariable config_home("XDG_CONFIG_HOME", nullptr);
  ScopedVariable home("HOME", nullptr);
  EXPECT_EQ(load_store(app->handle()), Store{});
}

}  // namespace
}  // namespace brindlemoor
