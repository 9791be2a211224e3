// The app scheme's asset lookup and who may load embedded pages.

#include "platform/framework/assets.h"

#include <gtest/gtest.h>

#include "platform/framework/core/app_core.h"
#include "platform/framework/core/tests/fixture.h"

namespace fw::testing {
namespace {

// "/index.html.html" checks that an exact hit wins over appending ".html". "/a b.html" checks that
// the request path is percent-decoded before lookup.
const std::map<std::string, std::string> kFiles = {
    {"/index.html", "rail"},          {"/app.js", "script"},   {"/docs/index.html", "docs"},
    {"/a b.html", "blank"},           {"/style.css", "style"}, {"/icon.svg", "icon"},
    {"/index.html.html", "shadowed"}, {"/data.bin", "bytes"},
};

// Each row traces one lookup. An exact key wins: "/index.html" resolves to itself. Otherwise
// ".html" is appended ("/index" resolves to "/index.html"), or "/index.html" is appended ("/docs"
// resolves to "/docs/index.html"). A trailing slash is dropped ("/app.js/"). "/a%20b" decodes to
// "/a b", then gains ".html". An unknown or undecodable path falls back to "/index.html". The MIME
// type follows the key's extension, with application/octet-stream for ".bin".
TEST(ResolveAsset, candidates_in_order) {
  MemoryAssets assets(kFiles);
  struct Row {
    const char* request;
    const char* key;
    const char* mime;
  };
  const Row rows[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/app.js", "/app.js", "text/javascript"},
      {"/app.js/", "/app.js", "text/javascript"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/a%20b", "/a b.html", "text/html"},
      {"/style.css", "/style.css", "text/css"},
      {"/icon.svg", "/icon.svg", "image/svg+xml"},
      {"/data.bin", "/data.bin", "application/octet-stream"},
      {"/missing.js", "/index.html", "text/html"},
      {"/deep/missing/page", "/index.html", "text/html"},
      {"/%zz", "/index.html", "text/html"},
  };
  for (const Row& row : rows) {
    auto resolved = resolve_asset(assets, row.request);
    ASSERT_TRUE(resolved) << row.request;
    EXPECT_EQ(resolved->key, row.key) << row.request;
    EXPECT_EQ(resolved->mime_type, row.mime) << row.request;
    // The resolved bytes must be the stored asset itself, looked up again by the expected key.
    auto bytes = assets.get(row.key);
    EXPECT_EQ(resolved->bytes, *bytes) << row.request;
  }
}

// The fallback needs "/index.html"; without it, neither the root nor an unknown page resolves.
TEST(ResolveAsset, nothing_when_no_candidate_hits) {
  MemoryAssets assets(std::map<std::string, std::string>{{"/app.js", "script"}});
  EXPECT_FALSE(resolve_asset(assets, "/"));
  EXPECT_FALSE(resolve_asset(assets, "/page"));
}

// One asset "/index.html" with the marker text "rail", one local web view and one remote one.
class AssetSchemeTest : public AppTest {
 protected:
  void SetUp() override {
    start(test_context({{"/index.html", "<p>rail</p>"}}));
    WindowRef main = make_window("main");
    make_local_webview(main, "rail");
    make_remote_webview(main, "inst-a");
  }

  // The three empty fields are the query, the origin and the content type; no body reader is set.
  std::optional<SchemeResponse> get(std::string_view webview, std::string method,
                                    std::string path) {
    return runtime->scheme_request(webview,
                                   SchemeRequest{std::move(method), std::move(path), {}, {}, {}});
  }
};

TEST_F(AssetSchemeTest, local_web_view_gets_the_page) {
  auto response = get("rail", "GET", "/");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->content_type, "text/html");
  EXPECT_EQ(response->body, "<p>rail</p>");
}

// Even a missing path gets 403, not 404, because the local check comes before the asset lookup.
// The body must not carry the page's marker text.
TEST_F(AssetSchemeTest, remote_web_view_is_forbidden_every_asset) {
  for (const char* path : {"/", "/index.html", "/missing"}) {
    auto response = get("inst-a", "GET", path);
    ASSERT_TRUE(response) << path;
    EXPECT_EQ(response->status, 403) << path;
    EXPECT_TRUE(response->body.find("rail") == std::string::npos) << path;
  }
}

TEST_F(AssetSchemeTest, web_view_the_application_does_not_know_is_forbidden_every_asset) {
  // A request whose web view is gone by the time it is handled, or was never the application's.
  std::optional<SchemeResponse> response;
  // The id matches no web view, so the record lookup yields nothing and the local check refuses.
  // The answer arrives before the call returns.
  handle().core().on_scheme_request(WebviewId{987654},
                                    SchemeRequest{"GET", "/index.html", {}, {}, {}},
                                    [&](SchemeResponse answer) { response = std::move(answer); });
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 403);
  EXPECT_EQ(response->body.find("rail"), std::string::npos);
}

// POST to a path other than the command path goes to the asset branch, which serves only GET and
// HEAD and answers 405.
TEST_F(AssetSchemeTest, only_reading_methods_are_served) {
  auto response = get("rail", "POST", "/index.html");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 405);
}

}  // namespace
}  // namespace fw::testing
