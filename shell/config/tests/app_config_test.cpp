/*
 * Pins the compiled-in configuration: the identity and package text, the framework's window and
 * page settings, the packaging icon list, the exact updater settings, and the updater parser's
 * acceptance of them. Identity values are compared with written-out literals rather than the
 * constants, so editing a constant in app_config.h makes a test fail.
 */
#include "shell/config/app_config.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/updater/settings.h"

namespace brindlemoor {
namespace {

TEST(AppConfig, every_text_value_is_the_programs_own) {
  const fw::Config config = make_config();
  const fw::PackageInfo package = make_package_info();
  struct Row {
    const char* name;
    std::string actual;
    std::string expected;
  };
  // A table of rows gives each field its own named failure; package.authors is expected empty.
  const Row rows[] = {
      {"product_name", config.product_name, "Brindlemoor"},
      {"version", config.version, "0.4.4"},
      {"identifier", config.identifier, "de.brindlemoor.desktop"},
      {"frontend_dist", config.frontend_dist, "../src"},
      {"package_name_field", package.name, "Brindlemoor"},
      {"package_version", package.version.to_string(), "0.4.4"},
      {"package_authors", package.authors, ""},
      {"package_description", package.description, "Brindlemoor Desktop-Rahmen"},
      {"package_package_name", package.package_name, "brindlemoor-desktop"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.actual, row.expected) << row.name;
}

TEST(AppConfig, the_framework_opens_no_window_adds_no_policy_and_publishes_the_page_api) {
  const fw::Config config = make_config();
  EXPECT_TRUE(config.app.windows.empty());
  EXPECT_FALSE(config.app.security_csp);
  EXPECT_TRUE(config.app.with_global_page_api);
}

TEST(AppConfig, the_five_packaging_icons_are_listed_in_order) {
  EXPECT_EQ(
      make_config().bundle_icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
}

TEST(AppConfig, the_plugin_settings_hold_exactly_the_updater_section) {
  const fw::Config config = make_config();
  ASSERT_EQ(config.plugins.size(), 1u);
  ASSERT_EQ(config.plugins.count("updater"), 1u);
  // The key is spliced into the JSON text from the constant. The comparison is between parsed JSON
  // values, so key order and spacing in this text do not matter.
  const nlohmann::json expected = nlohmann::json::parse(R"({
    "endpoints": ["https://brindlemoor.de/download/latest.json"],
    "pubkey": ")" + std::string(kUpdatePublicKey) + R"(",
    "windows": {"installMode": "passive"}
  })");
  EXPECT_EQ(config.plugins.at("updater"), expected);
  EXPECT_EQ(make_updater_settings(), expected);
}

TEST(AppConfig, the_updater_accepts_the_configured_settings_and_key) {
  // 152 is the length of the base64 text as written, so a truncated or extended key fails here
  // before it reaches the parser.
  EXPECT_EQ(kUpdatePublicKey.size(), 152u);
  const auto settings = updater::parse_updater_settings(make_config().plugins.at("updater"));
  // When parsing fails, the parser's error is streamed into the assertion message.
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints, std::vector<std::string>{std::string(kUpdateEndpoint)});
  EXPECT_EQ(settings->install_mode, updater::InstallMode::Passive);
}

TEST(AppConfig, the_package_version_is_0_4_4_without_pre_release_or_build) {
  const semver::Version version = make_package_info().version;
  EXPECT_EQ(version, (semver::Version{0, 4, 4, {}, {}}));
}

}  // namespace
}  // namespace brindlemoor
