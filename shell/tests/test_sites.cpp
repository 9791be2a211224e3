#include "shell/tests/test_sites.h"

#include <map>
#include <memory>

namespace brindlemoor::testing {
namespace {

std::string page(const std::string& name, const std::string& background) {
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
<script>
  let clicks = 0;
  document.getElementById('zaehler').addEventListener('click', (event) => {
    clicks += 1;
    event.target.textContent = String(clicks);
  });
</script>
</body></html>)";
}

TestSite make_site(const std::string& name, const std::string& background) {
  static std::vector<std::unique_ptr<fw::gtk::testing::HttpServer>> servers;
  servers.push_back(std::make_unique<fw::gtk::testing::HttpServer>(
      std::map<std::string, fw::gtk::testing::HttpPage>{{"/", {.body = page(name, background)}}}));
  return TestSite{name, background, servers.back().get()};
}

}  // namespace

std::string TestSite::address() const { return server->origin() + "/"; }

const TestSite& site_eins() {
  static const TestSite site = make_site("Eins", "#ffffff");
  return site;
}

const TestSite& site_zwei() {
  static const TestSite site = make_site("Zwei", "#fff4d6");
  return site;
}

}  // namespace brindlemoor::testing
