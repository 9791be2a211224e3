#pragma once

// A headless application for tests of the framework core: a builder over a headless runtime, a
// small in-memory asset table, and helpers that make windows and web views.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/framework/acl/authority.h"
#include "platform/framework/app.h"
#include "platform/framework/context.h"
#include "platform/framework/runtime/headless/headless_runtime.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"

namespace fw::testing {

class MemoryAssets : public Assets {
 public:
  explicit MemoryAssets(std::map<std::string, std::string> files)
      : files_(files.begin(), files.end()) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override;
  void walk(const std::function<void(std::string_view, std::span<const std::uint8_t>)>& visit)
      const override;
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// Every command of the framework's manifests, and the extra keys, granted to every local page.
std::shared_ptr<const acl::Authority> grant_all_to_local_pages(
    const std::vector<std::string>& extra_keys = {});

// Product "Brindlemoor" 0.4.4, identifier "de.brindlemoor.desktop", the framework's page API
// scripts, the grant above, and the given embedded files.
Context test_context(std::map<std::string, std::string> files = {{"/index.html", "<p>rail</p>"}});

url::Url parse(std::string_view text);

class AppTest : public ::testing::Test {
 protected:
  // Builds the application from `builder` and starts it on this thread.
  void start(Context context = test_context());
  ApplicationHandle handle() const { return app->handle(); }

  WindowRef make_window(std::string label);
  // A local web view (an embedded page) and a remote one (an external address).
  WebviewRef make_local_webview(const WindowRef& window, std::string label);
  WebviewRef make_remote_webview(const WindowRef& window, std::string label,
                                 std::string_view address = "https://instance.example/");

  std::shared_ptr<headless::HeadlessRuntime> runtime = headless::new_headless_runtime();
  AppBuilder builder = new_app_builder(runtime);
  std::optional<App> app;
};

}  // namespace fw::testing
