#include "shell/tests/download_site.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace brindlemoor::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPage = R"(<!doctype html>
<html lang="de"><head><meta charset="utf-8"><title>Ablage</title>
<style>
  body { margin: 0; font: 16px sans-serif; }
  .knopf { display: block; margin: 20px; width: 300px; height: 60px; }
</style></head>
<body>
<button id="alle" class="knopf" type="button">Alle Anhänge</button>
<a id="abgebrochen" class="knopf" href="/abgebrochen">Vertrag (abgebrochen)</a>
<a id="haengt" class="knopf" href="/haengt">Vertrag (hängt)</a>
<a id="klein" class="knopf" href="/klein">Klein</a>
<script>
  let runde = 0;
  document.getElementById('alle').addEventListener('click', () => {
    runde += 1;
    for (let teil = 0; teil < 4; teil += 1) {
      const frame = document.createElement('iframe');
      frame.hidden = true;
      frame.src = '/anhang?runde=' + runde + '&teil=' + teil;
      document.body.append(frame);
    }
  });
</script>
</body></html>)";

// The value of `key` in the request's query ("" when it has none).
std::string query_value(const SiteRequest& request, const std::string& key) {
  const std::size_t query = request.target.find('?');
  if (query == std::string::npos) return "";
  const std::string pairs = "&" + request.target.substr(query + 1) + "&";
  const std::size_t at = pairs.find("&" + key + "=");
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() + 2;
  return pairs.substr(start, pairs.find('&', start) - start);
}

// Holds each caller until `count` have arrived (at most 20 s), then lets them all go at once.
class Gathering {
 public:
  explicit Gathering(int count) : missing_(count) {}
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    if (--missing_ <= 0) all_there_.notify_all();
    all_there_.wait_for(lock, 20s, [this] { return missing_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_there_;
  int missing_;
};

SiteAnswer attachment(const std::string& name, std::string body) {
  return {.content_type = "application/octet-stream",
          .headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}},
          .body = std::move(body)};
}

SiteAnswer answer(const SiteRequest& request) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<Gathering>> rounds;
  if (request.path == "/anhang") {
    const std::string round = query_value(request, "runde");
    std::shared_ptr<Gathering> gathering;
    {
      std::lock_guard lock(mutex);
      auto& slot = rounds[round];
      if (!slot) slot = std::make_shared<Gathering>(4);
      gathering = slot;
    }
    gathering->arrive_and_wait();
    return attachment("anhang.txt",
                      attachment_text(std::stoi(round), std::stoi(query_value(request, "teil"))));
  }
  if (request.path == "/abgebrochen" || request.path == "/haengt") {
    SiteAnswer cut = attachment("vertrag.pdf", std::string(1024 * 1024, 'v'));
    cut.cut =
        request.path == "/abgebrochen" ? SiteAnswer::Cut::Close : SiteAnswer::Cut::WhenClientLeaves;
    cut.cut_after = kSentBeforeTheCut;
    return cut;
  }
  if (request.path == "/klein") return attachment("klein.txt", "klein\n");
  if (request.path == "/") return {.body = kPage};
  return {.status = 404, .content_type = "text/plain"};
}

}  // namespace

const SiteServer& download_site() {
  static const SiteServer server(answer);
  return server;
}

std::string attachment_text(int round, int part) {
  return "Runde " + std::to_string(round) + " Teil " + std::to_string(part) + "\n";
}

}  // namespace brindlemoor::testing
