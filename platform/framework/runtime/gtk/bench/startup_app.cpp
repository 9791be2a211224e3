// The smallest program on the framework: one window, one app page; it ends as soon as the page
// reports that it has painted. bench/startup.sh times it from start to end.

#include <cstdio>

#include "platform/framework/app.h"
#include "platform/framework/command.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"

namespace {

// Serves the one page from memory: only the key "/index.html" gives bytes, walking visits nothing
// and there are no CSP hashes.
class OnePage : public fw::Assets {
 public:
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    if (key != "/index.html") return std::nullopt;
    std::string_view page = kPage;
    return std::vector<std::uint8_t>(page.begin(), page.end());
  }
  void walk(
      const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }

  // Two animation frames after the first: the page has been painted once.
  static constexpr const char* kPage = R"(<!doctype html><title>start</title>
<h1>Brindlemoor</h1>
<script>
  requestAnimationFrame(() => requestAnimationFrame(() => window.__SHELL__.core.invoke('painted')));
</script>)";
};

int run(int, char**) {
  auto builder = fw::new_app_builder(fw::new_gtk_runtime());
  // Only "painted" is handled (true), and any other command returns false. The handler resolves it
  // with JSON null, then asks the app to end with code 0, the end that bench/startup.sh times.
  fw::set_command_handler(builder, [](fw::CommandRequest& request) {
    if (request.command() != "painted") return false;
    fw::resolve_command(request, fw::CommandReply::resolve("null"));
    fw::exit_app(request.app(), 0);
    return true;
  });
  // Makes window "main" and a child web view "page" at the origin, 800 by 600, the same size as
  // the bare baseline's window. Either failure fails the setup hook with that error.
  fw::set_setup_hook(builder, [](fw::ApplicationHandle& app) -> fw::Result<void> {
    auto window = fw::build_window(fw::describe_window(app, "main"));
    if (!window) return base::unexpected(window.error());
    auto webview = fw::add_child_webview(
        *window, fw::describe_webview("page", fw::WebviewUrl::app("index.html")), {0, 0},
        {800, 600});
    if (!webview) return base::unexpected(webview.error());
    return {};
  });
  // make_web_context refuses an empty identifier and derives the engine's folders from it.
  fw::Context context;
  context.config.product_name = "Startup";
  context.config.identifier = "de.brindlemoor.startup-bench";
  context.assets = std::make_unique<OnePage>();
  // The page calls window.__SHELL__.core.invoke, which these page API scripts are to provide.
  context.page_api_scripts = fw::page_api_scripts();
  auto app = fw::build_app(std::move(builder), std::move(context));
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().debug_text().c_str());
    return 1;
  }
  fw::run_app(std::move(app).value());
}

}  // namespace

int main(int argc, char** argv) { return base::run_main(run, argc, argv); }
