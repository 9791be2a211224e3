#include "shell/config/app_context.h"

#include <gtest/gtest.h>

#include "shell/config/app_config.h"

#include "embedded/brindlemoor_assets.h"

namespace brindlemoor {
namespace {

TEST(AppContext, the_context_carries_configuration_assets_icon_package_access_and_scripts) {
  const fw::Context context = build_app_context(embedded::brindlemoor_assets());
  EXPECT_EQ(context.config.identifier, "de.brindlemoor.desktop");
  EXPECT_EQ(context.config.plugins, make_config().plugins);
  EXPECT_EQ(context.package_info.version.to_string(), "0.4.4");

  ASSERT_TRUE(context.assets);
  const auto page = context.assets->get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->empty());

  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 32u);
  EXPECT_EQ(context.default_window_icon->height, 32u);
  EXPECT_EQ(context.default_window_icon->rgba.size(), 32u * 32 * 4);

  EXPECT_TRUE(context.access);
  EXPECT_EQ(context.page_api_scripts.data(), fw::page_api_scripts().data());
  EXPECT_EQ(context.page_api_scripts.size(), 4u);
}

}  // namespace
}  // namespace brindlemoor
