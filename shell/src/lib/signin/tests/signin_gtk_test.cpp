// The sign-in on the GTK runtime with a real engine: an instance page served on 127.0.0.1 starts
// the sign-in, the navigation stays in the page and the browser is asked instead; the browser's
// callback on the loopback listener loads the magic link in the instance view. The tests run on a
// thread of their own while the event loop runs on the main thread, as in the program.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/framework/app.h"
#include "platform/framework/opener.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/runtime/gtk/tests/http_server.h"
#include "platform/framework/runtime/gtk/tests/pointer_click.h"
#include "platform/framework/runtime/gtk/tests/scratch_folder.h"
#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/signin/callback_response.h"
#include "shell/src/lib/signin/login_handoff.h"
#include "shell/src/lib/signin/tests/loopback_client.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using fw::gtk::testing::HttpPage;
using fw::gtk::testing::HttpServer;

// The window "main" is titled so that a click finds it.
constexpr const char* kMainTitle = "Anmeldung";

// The sign-in link stands at a fixed place, so that a pointer can click it.
constexpr const char* kInstancePage = R"(<!doctype html><title>instance</title>
<a id="start" style="position: fixed; left: 10px; top: 10px; width: 300px; height: 40px;
   display: block" href="/api/auth/google/start.php?redirect=x">Mit Google anmelden</a>
<script>fetch('/log?loaded')</script>)";

// Shared by the loop thread (handlers, opener) and the test thread.
struct World {
  std::unique_ptr<HttpServer> site;
  std::optional<fw::ApplicationHandle> app;
  std::filesystem::path folder;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> opened;  // what the browser was asked to open
  PendingHandoffs handoffs;
};
World& world() {
  static World instance;
  return instance;
}

std::optional<std::string> wait_for_opened() {
  std::unique_lock lock(world().mutex);
  if (!world().changed.wait_for(lock, 20s, [] { return !world().opened.empty(); })) {
    return std::nullopt;
  }
  return world().opened.front();
}

TEST(SigninGtk, sign_in_start_goes_to_the_browser_and_its_callback_loads_the_magic_link) {
  ASSERT_TRUE(world().site->wait_for_request("GET /log?loaded", 20s));
  // The user clicks the page's sign-in link.
  ASSERT_TRUE(fw::gtk::testing::click_in_window(kMainTitle, 50, 30));

  const std::optional<std::string> opened = wait_for_opened();
  ASSERT_TRUE(opened);
  const std::string start = world().site->origin() + "/api/auth/google/start.php?redirect=x";
  EXPECT_TRUE(opened->starts_with(start + "&app_port=")) << *opened;
  const std::string port = test_support::query_value(*opened, "app_port");
  const std::string nonce = test_support::query_value(*opened, "app_nonce");
  ASSERT_FALSE(port.empty());
  ASSERT_EQ(nonce.size(), 32u);

  const std::string token(64, 'f');
  const auto listener_port = static_cast<std::uint16_t>(std::stoi(port));
  EXPECT_EQ(test_support::ask_listener(listener_port, test_support::callback_request(token, nonce)),
            confirmation_response());
  EXPECT_TRUE(world().site->wait_for_request("GET /magic.php?token=" + token + "&app=1", 20s));
  // The start page itself never loaded in the instance view.
  for (const std::string& request : world().site->requests()) {
    EXPECT_FALSE(request.starts_with("GET /api/")) << request;
  }
  EXPECT_TRUE(test_support::port_closes(listener_port));
}

fw::Result<void> setup(fw::ApplicationHandle& app) {
  auto description = fw::describe_window(app, "main");
  fw::set_window_title(description, kMainTitle);
  auto window = fw::build_window(std::move(description));
  if (!window) return base::unexpected(window.error());
  const url::Url instance = url::url_parse(world().site->origin() + "/").value();
  auto builder = fw::describe_webview(
      "inst-a",
      fw::WebviewUrl::external(url::url_parse(world().site->origin() + "/index.html").value()));
  // The instance views' routing of a sign-in start, as the program installs it.
  fw::set_navigation_handler(builder, [app, instance](const url::Url& target) {
    if (!is_login_start(instance, target)) return fw::NavigationDecision::proceed();
    return fw::NavigationDecision::cancel([app, target](fw::StartedBy) {
      start_login_handoff(app, "inst-a", target, world().handoffs);
    });
  });
  if (auto made = fw::add_child_webview(*window, std::move(builder), {0, 0}, {800, 600}); !made) {
    return base::unexpected(made.error());
  }
  world().app = app;
  return {};
}

}  // namespace
}  // namespace brindlemoor

int main(int argc, char** argv) {
  using namespace brindlemoor;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  World& shared = world();
  shared.folder = fw::gtk::testing::enter_scratch_folder();
  ::setenv("XDG_DATA_HOME", (shared.folder / "data").c_str(), 1);
  shared.site = std::make_unique<HttpServer>(std::map<std::string, HttpPage>{
      {"/index.html", {.body = kInstancePage}},
      {"/log", {.content_type = "text/plain", .body = ""}},
      {"/magic.php", {.body = "<p>angemeldet</p>"}},
  });

  auto runtime = fw::new_gtk_runtime({.open_uri = [](std::string_view address) -> fw::Result<void> {
    {
      std::lock_guard lock(world().mutex);
      world().opened.emplace_back(address);
    }
    world().changed.notify_all();
    return {};
  }});
  fw::AppBuilder builder = fw::new_app_builder(runtime);
  fw::register_plugin(builder, fw::opener_plugin());
  fw::Context context;
  context.config.product_name = "Brindlemoor";
  context.config.version = "0.4.4";
  context.config.identifier = "de.brindlemoor.signin-gtk-test";
  return fw::gtk::testing::run_tests_beside_loop(std::move(builder), std::move(context), setup,
                                                 shared.folder);
}
