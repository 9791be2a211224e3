/*
 * Checks how the updater's settings are read and how the plugin uses them. parse_updater_settings
 * must turn a JSON object into endpoints, the public key as both its base64 text and its parsed
 * form, and a Windows install mode, and must refuse any bad value with a message naming the key.
 * The plugin tests build a headless application with the updater plugin and check the state it
 * keeps and which install folders it removes at init. For each plugin test the XDG cache and state
 * homes point into a temporary folder and are restored afterwards.
 */
#include "platform/updater/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/runtime/headless/headless_runtime.h"
#include "platform/updater/plugin.h"
#include "platform/updater/tests/temp_folder.h"
#include "platform/updater/tests/test_keys.h"

namespace updater {
namespace {

using nlohmann::json;

// Settings that parse, with one absolute endpoint, a key file encoded from a valid key line and an
// install mode. Each test starts from these and changes one thing.
json valid_settings() {
  return {{"endpoints", {"https://example.test/download/latest.json"}},
          {"pubkey", testing::encoded_key_file(testing::valid_key_line())},
          {"windows", {{"installMode", "passive"}}}};
}

TEST(UpdaterSettings, valid_settings_give_endpoints_key_and_install_mode) {
  const auto settings = parse_updater_settings(valid_settings());
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints,
            std::vector<std::string>{"https://example.test/download/latest.json"});
  // pubkey keeps the settings' text unchanged, while public_key holds the key parsed from it.
  EXPECT_EQ(settings->pubkey, valid_settings()["pubkey"]);
  EXPECT_EQ(settings->public_key,
            *parse_minisign_public_key(valid_settings()["pubkey"].get<std::string>()));
  EXPECT_EQ(settings->install_mode, InstallMode::Passive);
}

TEST(UpdaterSettings, each_install_mode_is_read_by_its_name) {
  // Names match exactly; "Passive", with a capital, is refused in the next test.
  const std::pair<const char*, InstallMode> rows[] = {
      {"passive", InstallMode::Passive},
      {"basicUi", InstallMode::BasicUi},
      {"quiet", InstallMode::Quiet},
  };
  for (const auto& [name, mode] : rows) {
    json settings = valid_settings();
    settings["windows"]["installMode"] = name;
    const auto parsed = parse_updater_settings(settings);
    ASSERT_TRUE(parsed) << name << ": " << parsed.error();
    EXPECT_EQ(parsed->install_mode, mode) << name;
  }
}

TEST(UpdaterSettings, missing_or_malformed_values_are_refused_naming_the_key) {
  struct Row {
    const char* name;
    json settings;
    const char* named;  // the text the message must hold
  };
  // with replaces one top-level key and without erases one, so each row breaks exactly one thing.
  auto with = [](const char* key, json value) {
    json settings = valid_settings();
    settings[key] = std::move(value);
    return settings;
  };
  auto without = [](const char* key) {
    json settings = valid_settings();
    settings.erase(key);
    return settings;
  };
  // A missing key must be reported with "is missing"; other faults need only quote the key, and a
  // nested key is quoted dotted, as "windows.installMode". A relative endpoint counts as
  // malformed.
  const Row rows[] = {
      {"null", json(nullptr), "not an object"},
      {"array", json::array(), "not an object"},
      {"endpoints_missing", without("endpoints"), "\"endpoints\" is missing"},
      {"endpoints_a_string", with("endpoints", "https://example.test/"), "\"endpoints\""},
      {"endpoint_not_a_string", with("endpoints", {1}), "\"endpoints\""},
      {"endpoint_not_a_url", with("endpoints", {"/download/latest.json"}), "\"endpoints\""},
      {"pubkey_missing", without("pubkey"), "\"pubkey\" is missing"},
      {"pubkey_not_a_string", with("pubkey", 5), "\"pubkey\""},
      {"pubkey_not_a_key", with("pubkey", "c2VjcmV0"), "\"pubkey\""},
      {"windows_missing", without("windows"), "\"windows\" is missing"},
      {"windows_not_an_object", with("windows", "passive"), "\"windows\""},
      {"install_mode_missing", with("windows", json::object()), "\"windows.installMode\""},
      {"install_mode_unknown", with("windows", {{"installMode", "Passive"}}),
       "\"windows.installMode\""},
      {"install_mode_not_a_string", with("windows", {{"installMode", 1}}),
       "\"windows.installMode\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_updater_settings(row.settings);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(row.named), std::string::npos) << parsed.error();
  }
}

// An application with the updater plugin on the headless runtime, its cache and state folders in
// `homes`.
class UpdaterPluginTest : public ::testing::Test {
 protected:
  // Returns the build result instead of asserting, so tests can check both success and the error.
  // The identifier names the per-application cache and state folders.
  fw::Result<fw::App> build(json settings) {
    fw::AppBuilder builder = fw::new_app_builder(fw::headless::new_headless_runtime());
    fw::register_plugin(builder, updater_plugin());
    fw::Context context;
    context.config.identifier = "de.brindlemoor.desktop";
    context.config.plugins["updater"] = std::move(settings);
    return fw::build_app(std::move(builder), std::move(context));
  }
  // Each variable's old value, or the fact that it was unset, is kept before it is pointed into
  // homes, so TearDown can restore it.
  void SetUp() override {
    for (const char* name : {"XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      const char* value = std::getenv(name);
      old_homes.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_CACHE_HOME", (homes.path() / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (homes.path() / "state").c_str(), 1);
  }
  // Variables that were unset before are unset again, so later tests see the environment they
  // started with.
  void TearDown() override {
    for (const auto& [name, value] : old_homes) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  testing::TempFolder homes;
  // Pairs of variable name and old value, where nullopt stands for unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> old_homes;
};

TEST_F(UpdaterPluginTest, init_keeps_the_parsed_settings_as_the_plugin_state) {
  const fw::Plugin plugin = updater_plugin();
  EXPECT_EQ(plugin.name, "updater");
  EXPECT_FALSE(plugin.page_script);
  auto app = build(valid_settings());
  ASSERT_TRUE(app) << app.error().debug_text();
  const UpdaterState& kept = updater_state(app->handle());
  EXPECT_EQ(kept.settings.endpoints, parse_updater_settings(valid_settings())->endpoints);
  EXPECT_EQ(kept.settings.install_mode, InstallMode::Passive);
  // Without services of their own the real ones serve.
  EXPECT_TRUE(kept.services.http);
  EXPECT_NE(kept.services.process, nullptr);
}

TEST_F(UpdaterPluginTest, init_removes_the_install_folders_of_installers_that_have_run) {
  // Where they are downloaded now, and where earlier versions downloaded them.
  const std::filesystem::path places[] = {
      homes.path() / "state" / "de.brindlemoor.desktop" / "updates",
      homes.path() / "cache" / "de.brindlemoor.desktop",
  };
  for (const std::filesystem::path& folders : places) {
    std::filesystem::create_directories(folders / "update-ran");
    std::ofstream(folders / "update-ran" / "installer") << "#!/bin/sh\n";
    std::filesystem::create_directories(folders / "other");
  }
  auto app = build(valid_settings());
  ASSERT_TRUE(app) << app.error().debug_text();
  EXPECT_EQ(updates_folder(app->handle()), places[0]);
  for (const std::filesystem::path& folders : places) {
    EXPECT_FALSE(std::filesystem::exists(folders / "update-ran")) << folders;
    EXPECT_TRUE(std::filesystem::exists(folders / "other")) << folders;
  }
}

TEST_F(UpdaterPluginTest, init_without_settings_fails_with_a_plugin_error) {
  auto app = build(json(nullptr));
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error().kind, fw::ErrorKind::PluginInit);
  // The plugin's name prefixes the message, and the settings error follows "invalid updater
  // settings".
  EXPECT_EQ(app.error().message,
            "updater: invalid updater settings: the settings are not an object");
}

}  // namespace
}  // namespace updater
