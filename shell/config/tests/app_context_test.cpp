/*
 * Checks the context built from the embedded asset table: each part is present and carries the
 * configured values. It also checks that the asset table holds the rail page alone, equal byte for
 * byte to src/index.html, with every line ending in CR LF.
 */
#include "shell/config/app_context.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

  EXPECT_TRUE(context.assets);
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 32u);
  EXPECT_EQ(context.default_window_icon->height, 32u);
  // 32 × 32 pixels × 4 bytes of RGBA gives 4096 bytes.
  EXPECT_EQ(context.default_window_icon->rgba.size(), 32u * 32 * 4);

  EXPECT_TRUE(context.access);
  // Equal data() pointers show that the context refers to the same script storage the framework
  // returns.
  EXPECT_EQ(context.page_api_scripts.data(), fw::page_api_scripts().data());
  EXPECT_EQ(context.page_api_scripts.size(), 4u);
}

// The rail page is compiled in as the repository holds it, CRLF line ends included; a checkout
// that rewrote the line ends would change the served page.
TEST(AppContext, the_asset_table_holds_the_rail_page_alone_byte_for_byte) {
  const std::unique_ptr<fw::Assets> assets = embedded::brindlemoor_assets();
  std::vector<std::string> keys;
  assets->walk(
      [&](std::string_view key, std::span<const std::uint8_t>) { keys.emplace_back(key); });
  EXPECT_EQ(keys, std::vector<std::string>{"/index.html"});

  // BM_SOURCE_ROOT must be a string literal, because it is joined to the path by adjacent-literal
  // concatenation. Binary mode keeps CR bytes that text mode may translate away.
  std::ifstream file(BM_SOURCE_ROOT "src/index.html", std::ios::binary);
  ASSERT_TRUE(file) << "cannot read src/index.html";
  const std::string source{std::istreambuf_iterator<char>(file), {}};
  const auto page = assets->get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_TRUE(std::string(page->begin(), page->end()) == source)
      << "the embedded page differs from src/index.html";

  std::size_t line_ends = 0;
  std::size_t with_cr = 0;
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (source[at] != '\n') continue;
    ++line_ends;
    // A line end counts as CR LF only when the byte before it is CR; the at > 0 guard avoids
    // reading before the start.
    if (at > 0 && source[at - 1] == '\r') ++with_cr;
  }
  EXPECT_GT(line_ends, 0u);
  EXPECT_EQ(with_cr, line_ends) << "src/index.html has line ends without CR";
}

}  // namespace
}  // namespace brindlemoor
