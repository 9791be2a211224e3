// A new window is drawn before the web views made with it start loading, in its own background
// colour wherever no page covers it.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/tests/http_server.h"
#include "platform/framework/runtime/gtk/tests/runtime_fixture.h"

namespace fw::gtk::testing {
namespace {

using ::testing::ElementsAre;

// What a window and its web views did, counted on the loop thread: the window's frames drawn, and
// for each web view (by label) the frames drawn when it was first asked to load.
struct StartOrder {
  int frames = 0;
  std::vector<std::pair<std::string, int>> loads;
};

class FirstFrameTest : public RuntimeTest {
 protected:
  // Makes the window and the web views in one message of the loop, as a setup would, starts
  // counting, and runs `then` with the web views' ids in that message too. Returns the window and,
  // for each web view, whether a load had been asked for by the end of that message.
  std::pair<WindowId, std::vector<bool>> open_window_with(
      std::vector<WebviewSpec> views, std::optional<std::uint32_t> background,
      std::function<void(const std::vector<WebviewId>&)> then = {}) {
    WindowId window = next_window++;
    std::vector<WebviewId> ids;
    for (std::size_t i = 0; i < views.size(); ++i) ids.push_back(next_webview++);
    auto asked = on_loop([&] {
      WindowSpec description{.label = "w", .title = "Test", .inner_size = {800, 600}};
      description.background = background;
      EXPECT_TRUE(runtime->create_window(window, description).has_value());
      auto& gtk = static_cast<GtkRuntime&>(*runtime);
      g_signal_connect(gtk.find_window(window)->window, "draw",
                       G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                         ++static_cast<StartOrder*>(data)->frames;
                         return FALSE;
                       }),
                       &order);
      std::vector<bool> loading;
      for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_TRUE(runtime->create_webview(window, ids[i], views[i]).has_value());
        WebKitWebView* view = gtk.find_webview(ids[i])->view;
        g_object_set_data_full(G_OBJECT(view), "test-label", g_strdup(views[i].label.c_str()),
                               g_free);
        g_signal_connect(
            view, "notify::uri", G_CALLBACK(+[](GObject* object, GParamSpec*, gpointer data) {
              auto& order = *static_cast<StartOrder*>(data);
              auto* label = static_cast<const char*>(g_object_get_data(object, "test-label"));
              for (const auto& [seen, frames] : order.loads) {
                if (seen == label) return;
              }
              order.loads.emplace_back(label, order.frames);
            }),
            &order);
        loading.push_back(webkit_web_view_get_uri(view) != nullptr);
      }
      if (then) then(ids);
      return loading;
    });
    return {window, asked};
  }

  StartOrder order;
};

WebviewSpec page(std::string label, std::string url, bool local, bool transparent = false) {
  return WebviewSpec{.label = std::move(label),
                     .start_url = std::move(url),
                     .local = local,
                     .page_start_scripts = {std::string(kReportScript)},
                     .transparent_background = transparent,
                     .size = {400, 300}};
}

TEST_F(FirstFrameTest, web_views_load_only_after_the_first_frame_and_remote_pages_first) {
  HttpServer server({{"/site.html", {.body = "<script>fetch('/report?site')</script>"}},
                     {"/report", {.content_type = "text/plain"}}});
  host.pages["/rail.html"] = "<script>report('rail')</script>";
  auto [window, asked] = open_window_with({page("rail", "app://localhost/rail.html", true),
                                           page("site", server.origin() + "/site.html", false)},
                                          std::nullopt);

  EXPECT_THAT(asked, ElementsAre(false, false)) << "no load before the window is drawn";
  ASSERT_TRUE(host.wait_for("report"));
  EXPECT_TRUE(server.wait_for_request("GET /report?site", 20s));
  auto loads = on_loop([&] { return order.loads; });
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].first, "site");
  EXPECT_EQ(loads[1].first, "rail");
  EXPECT_GE(loads[0].second, 1) << "the window's first frame came first";
}

TEST_F(FirstFrameTest, address_given_before_the_first_frame_is_the_one_that_loads) {
  HttpServer server({{"/first.html", {.body = "<p>first</p>"}},
                     {"/second.html", {.body = "<script>fetch('/report?second')</script>"}},
                     {"/report", {.content_type = "text/plain"}}});
  open_window_with(
      {page("site", server.origin() + "/first.html", false)}, std::nullopt,
      [&](const std::vector<WebviewId>& ids) {
        EXPECT_TRUE(
            runtime->navigate_webview(ids[0], server.origin() + "/second.html").has_value());
      });

  ASSERT_TRUE(server.wait_for_request("GET /report?second", 20s));
  EXPECT_FALSE(server.wait_for_request("GET /first.html", 0ms));
}

TEST_F(FirstFrameTest, closed_before_the_first_frame_a_web_view_loads_nothing) {
  HttpServer server({{"/site.html", {.body = "<p>site</p>"}},
                     {"/other.html", {.body = "<script>fetch('/report?other')</script>"}},
                     {"/report", {.content_type = "text/plain"}}});
  open_window_with({page("closed", server.origin() + "/site.html", false),
                    page("kept", server.origin() + "/other.html", false)},
                   std::nullopt, [&](const std::vector<WebviewId>& ids) {
                     EXPECT_TRUE(runtime->close_webview(ids[0]).has_value());
                   });

  ASSERT_TRUE(server.wait_for_request("GET /report?other", 20s));
  EXPECT_FALSE(server.wait_for_request("GET /site.html", 0ms));
}

TEST_F(FirstFrameTest, window_background_shows_beside_and_beneath_transparent_pages) {
  host.pages["/strip.html"] =
      R"(<body style="margin: 0; background: transparent">
         <div style="width: 40px; height: 40px; background: #ffffff"></div>
         <script>report('strip')</script>)";
  auto [window, asked] =
      open_window_with({page("strip", "app://localhost/strip.html", true, true)}, 0x336699);
  ASSERT_TRUE(host.wait_for("report"));

  // Once the page has drawn: beneath its transparent part, and beside the web view where no page
  // is, the window's colour.
  EXPECT_TRUE(comes_to_show(window, 20, 20, "ffffff"));
  EXPECT_EQ(pixel(window, 200, 200), "336699");
  EXPECT_EQ(pixel(window, 600, 400), "336699");
}

}  // namespace
}  // namespace fw::gtk::testing
