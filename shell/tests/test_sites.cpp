/*
 * Builds the test sites the shell's tests load, each served by its own local HTTP server. `page`
 * renders the common HTML, a heading with the site's name and a counter button, with an optional
 * script. `make_site` adds that page at "/" unless the caller gave one and starts a server for the
 * page map. Each `site_*` accessor builds its site once, on first call, and returns the same
 * object afterwards.
 */
#include "shell/tests/test_sites.h"

#include <map>
#include <memory>

#include "platform/framework/runtime/gtk/tests/hostile_bodies.h"
#include "shell/tests/pushy_pages.h"

namespace brindlemoor::testing {
namespace {

// The caller's script runs before the counter's listener is attached, so a script that never
// returns, such as site_spin's loop, leaves the button unable to count.
std::string page(const std::string& name, const std::string& background,
                 const std::string& script = "") {
  return R"(<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>)" +
         name + R"(</title>
<style>
  html, body { margin: 0; height: 100%; background: )" +
         background + R"(; color: #000; font: 16px sans-serif; }
  #zaehler { margin: 40px 80px; width: 160px; height: 60px; font-size: 24px; }
</style></head>
<body><h1 id="name">)" +
         name + R"(</h1>
<button id="zaehler" type="button">0</button>
<script>)" +
         script + R"(
  let clicks = 0;
  document.getElementById('zaehler').addEventListener('click', (event) => {
    clicks += 1;
    event.target.textContent = String(clicks);
  });
</script>
</body></html>)";
}

using Listening = fw::gtk::testing::HttpServer::Listening;

TestSite make_site(const std::string& name, const std::string& background,
                   std::map<std::string, fw::gtk::testing::HttpPage> pages,
                   Listening listening = Listening::Now) {
  // The servers live for the rest of the process, so the raw `server` pointer in each TestSite
  // stays valid; unique_ptr keeps a server at the same address when the vector grows.
  static std::vector<std::unique_ptr<fw::gtk::testing::HttpServer>> servers;
  // try_emplace keeps a "/" page the caller supplied: site_spin passes its own "/" with the loop
  // script, so the default page is never built for it.
  pages.try_emplace("/", fw::gtk::testing::HttpPage{.body = page(name, background)});
  servers.push_back(std::make_unique<fw::gtk::testing::HttpServer>(std::move(pages), listening));
  return TestSite{name, background, servers.back().get()};
}

}  // namespace

std::string TestSite::address() const { return server->origin() + "/"; }

const TestSite& site_eins() {
  // A function-local static, so the server starts on the first call only and later calls return
  // the same site.
  static const TestSite site = make_site("Eins", "#ffffff", {});
  return site;
}

const TestSite& site_zwei() {
  static const TestSite site = make_site("Zwei", "#fff4d6", {});
  return site;
}

const TestSite& site_drei() {
  // Listening::Later creates the server without listening until the test starts it.
  static const TestSite site = make_site("Drei", "#e6f4ff", {}, Listening::Later);
  return site;
}

const TestSite& site_vier() {
  static const TestSite site = make_site("Vier", "#eaffe6", {}, Listening::Later);
  return site;
}

const TestSite& site_spin() {
  static const TestSite site =
      make_site("Spin", "#ffffff", {{"/", {.body = page("Spin", "#ffffff", "while (true) {}")}}});
  return site;
}

const TestSite& site_feind() {
  using fw::gtk::testing::body_sending_frame_page;
  using fw::gtk::testing::kSendBodiesScript;
  // While it loads, the page posts a Blob to the command path, as a hostile page did at every
  // start of the program; `sentAtStart` resolves with the outcome.
  static const std::string script = std::string(kSendBodiesScript) + std::string(kPushyScript) + R"(
  window.sentAtStart = fetch('app://localhost/__shell__/ipc?cmd=get_view',
      {method: 'POST', body: new Blob(['{}'], {type: 'application/json'})})
    .then((response) => 'answered ' + response.status, () => 'failed');)";
  // `script` is a static built on the first call, before `site`, so the page body is assembled
  // from it exactly once.
  static const TestSite site =
      make_site("Feind", "#ffe4e1",
                {{"/", {.body = page("Feind", "#ffe4e1", script)}},
                 {"/body-frame.html", {.body = body_sending_frame_page()}},
                 {"/flut-rahmen.html", {.body = std::string(kFloodingFramePage)}},
                 {"/ziel", {.body = "<!doctype html><title>Ziel</title>"}},
                 {"/api/auth/google/start.php", {.body = "<!doctype html><title>Start</title>"}},
                 {"/datei",
                  {.content_type = "text/plain",
                   .body = "Datei\n",
                   .headers = {{"Content-Disposition", "attachment; filename=\"datei.txt\""}}}}});
  return site;
}

const TestSite& site_gierig() {
  // Each block is 1 << 20 doubles, 1,048,576 × 8 bytes = 8 MiB, filled with a nonzero value; a new
  // block follows every 50 ms until `blocks` are kept.
  static const std::string script = R"(
  const kept = [];
  window.grow = (blocks) => new Promise((resolve) => {
    const step = () => {
      if (kept.length >= blocks) return resolve(kept.length);
      const block = new Float64Array(1 << 20);
      block.fill(kept.length + 1);
      kept.push(block);
      setTimeout(step, 50);
    };
    step();
  });)";
  static const TestSite site =
      make_site("Gierig", "#e6ffe6", {{"/", {.body = page("Gierig", "#e6ffe6", script)}}});
  return site;
}

// `path` is appended unchanged, so it must begin with "/".
std::string TestSite::address_on_localhost(std::string_view path) const {
  return server->localhost_origin() + std::string(path);
}

}  // namespace brindlemoor::testing
