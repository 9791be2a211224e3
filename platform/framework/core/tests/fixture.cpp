/*
 * Supplies the shared test setup: an in-memory asset table, an access authority that grants every
 * manifest command to local pages, a fixed application context, and the `AppTest` helpers.
 * `AppTest::start` consumes the fixture's `builder` and the context, builds the application and
 * starts the headless runtime on the calling thread. Everything that needs `handle()`, such as
 * making windows and web views, has to come after `start`. Handlers and plugins have to be
 * registered on `builder` before it.
 */
#include "platform/framework/core/tests/fixture.h"

#include "platform/framework/acl/permission_set.h"
#include "platform/framework/acl/standard_manifests.h"

namespace fw::testing {

// Returns a byte copy of the stored text, or nullopt when the key is absent. The map's transparent
// comparator lets a string_view key be looked up without building a std::string.
std::optional<std::vector<std::uint8_t>> MemoryAssets::get(std::string_view key) const {
  auto found = files_.find(key);
  if (found == files_.end()) return std::nullopt;
  return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
}

// Visits the files in the map's key order. Each span points straight into the stored string, so it
// is only valid during that one call to `visit`.
void MemoryAssets::walk(
    const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit) const {
  for (const auto& [key, content] : files_) {
    visit(key, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  }
}

std::shared_ptr<const acl::Authority> grant_all_to_local_pages(
    const std::vector<std::string>& extra_keys) {
  // Starts from the framework's standard manifests. The grant loop below builds its keys from
  // those same manifests, so every command any rule allows gets a grant.
  auto authority = std::make_shared<acl::Authority>();
  authority->manifests = acl::standard_manifests();
  auto grant = [&](const std::string& key) {
    // Each grant covers only the local page context, with one web view pattern "*" that matches
    // any label. Remote pages therefore get no grant at all, and the remote-sender tests rely on
    // that.
    acl::GrantEntry entry{acl::PageContext::local()};
    entry.webview_patterns.push_back(acl::compile_glob_pattern("*").value());
    authority->access.allowed[key].push_back(std::move(entry));
  };
  for (const auto& [group, manifest] : authority->manifests) {
    for (const auto& [identifier, rule] : manifest.rules) {
      // The key joins the manifest's group name and the command name. A command allowed by several
      // rules is pushed again, one grant entry per rule.
      for (const std::string& command : rule.allow_commands)
        grant(acl::command_key(group, command));
    }
  }
  for (const std::string& key : extra_keys) grant(key);
  return authority;
}

Context test_context(std::map<std::string, std::string> files) {
  Context context;
  context.config.product_name = "Brindlemoor";
  context.config.version = "0.4.4";
  context.config.identifier = "de.brindlemoor.desktop";
  context.package_info.name = "Brindlemoor";
  context.assets = std::make_unique<MemoryAssets>(std::move(files));
  context.page_api_scripts = page_api_scripts();
  // These two extra keys are granted so that the `plugin:nothing|here` and `plugin:noseparator`
  // calls pass the access rule and reach command lookup. There they are rejected as "not found"
  // rather than as refused by the ACL.
  context.access = grant_all_to_local_pages({"plugin:nothing|here", "plugin:noseparator"});
  return context;
}

url::Url parse(std::string_view text) {
  auto parsed = url::url_parse(text);
  if (!parsed) ADD_FAILURE() << "test address does not parse: " << text;
  return std::move(parsed).value();
}

void AppTest::start(Context context) {
  // Moves out the fixture's builder, so `start` can succeed only once per test. If the build
  // fails, the ASSERT returns from `start` before the runtime is started.
  auto built = build_app(std::move(builder), std::move(context));
  ASSERT_TRUE(built) << built.error().debug_text();
  app.emplace(std::move(built).value());
  runtime->start(*app);
}

WindowRef AppTest::make_window(std::string label) {
  auto window = build_window(describe_window(handle(), std::move(label)));
  if (!window) ADD_FAILURE() << window.error().debug_text();
  return std::move(window).value();
}

WebviewRef AppTest::make_local_webview(const WindowRef& window, std::string label) {
  // Local web views load the embedded `index.html` and fill a 68-wide, 600-high strip at the
  // window's left edge.
  auto webview =
      add_child_webview(window, describe_webview(std::move(label), WebviewUrl::app("index.html")),
                        LogicalPosition{0, 0}, LogicalSize{68, 600});
  if (!webview) ADD_FAILURE() << webview.error().debug_text();
  return std::move(webview).value();
}

WebviewRef AppTest::make_remote_webview(const WindowRef& window, std::string label,
                                        std::string_view address) {
  // Remote web views load an external address and sit to the right of the local strip, at x 68
  // with width 732.
  auto webview = add_child_webview(
      window, describe_webview(std::move(label), WebviewUrl::external(parse(address))),
      LogicalPosition{68, 0}, LogicalSize{732, 600});
  if (!webview) ADD_FAILURE() << webview.error().debug_text();
  return std::move(webview).value();
}

}  // namespace fw::testing
