/*
 * Serves the test download site: `answer` maps each request path to the page, an attachment, a
 * download cut short or a 404, and `download_site` wraps it in one SiteServer made on first use.
 * Requests for /anhang wait at one shared Gathering until kPartsPerClick have arrived, so all
 * parts of one click are answered together. A shared counter numbers their bodies in the order
 * they are answered, which the tests rebuild through `attachment_text`. The page's frame count is
 * written in when "/" is requested.
 */
#include "shell/tests/download_site.h"

#include <atomic>
#include <condition_variable>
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
  document.getElementById('alle').addEventListener('click', () => {
    for (let teil = 0; teil < TEILE; teil += 1) {
      const frame = document.createElement('iframe');
      frame.hidden = true;
      frame.src = '/anhang?teil=' + teil + '&zeit=' + Date.now();
      document.body.append(frame);
    }
  });
</script>
</body></html>)";

// Holds callers until `count` have arrived (at most 20 s), then lets them all go at once; the
// next callers form the next group.
class Gathering {
 public:
  explicit Gathering(int count) : count_(count) {}
  // `group` is read before counting, so a waiter is let go only by the arrival that completes its
  // own group, not by later arrivals. With count 4: three callers wait on group 0, the fourth sets
  // `arrived_` back to 0, makes `group_` 1 and wakes them.
  void arrive_and_wait() {
    std::unique_lock lock(mutex_);
    const int group = group_;
    if (++arrived_ == count_) {
      arrived_ = 0;
      ++group_;
      all_there_.notify_all();
      return;
    }
    // The predicate also guards against spurious wakeups; after 20 s a waiter returns whether or
    // not its group filled.
    all_there_.wait_for(lock, 20s, [&] { return group_ != group; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_there_;
  const int count_;
  int arrived_ = 0;
  int group_ = 0;
};

SiteAnswer attachment(const std::string& name, std::string body) {
  return {.content_type = "application/octet-stream",
          .headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}},
          .body = std::move(body)};
}

SiteAnswer answer(const SiteRequest& request) {
  // Function-local static, so every request shares one Gathering, built once even when requests
  // come in on several threads.
  static Gathering parts(kPartsPerClick);
  if (request.path == "/anhang") {
    parts.arrive_and_wait();
    // Never reset, so numbering runs on across clicks: the first click's parts get 0 to 3, the
    // second's 4 to 7 (with kPartsPerClick 4), as the tests' running name count expects.
    static std::atomic<int> answered{0};
    return attachment("anhang.txt", attachment_text(answered++));
  }
  if (request.path == "/abgebrochen" || request.path == "/haengt") {
    // A 1 MiB body of which only kSentBeforeTheCut bytes are sent; Close ends the connection
    // there, WhenClientLeaves holds it open until the client drops it.
    SiteAnswer cut = attachment("vertrag.pdf", std::string(1024 * 1024, 'v'));
    cut.cut =
        request.path == "/abgebrochen" ? SiteAnswer::Cut::Close : SiteAnswer::Cut::WhenClientLeaves;
    cut.cut_after = kSentBeforeTheCut;
    return cut;
  }
  if (request.path == "/klein") return attachment("klein.txt", "klein\n");
  if (request.path == "/") {
    std::string page = kPage;
    // Replaces the five letters of "TEILE" (its one occurrence, in the script's loop bound), so
    // with kPartsPerClick 4 the click makes frames for parts 0 to 3.
    page.replace(page.find("TEILE"), 5, std::to_string(kPartsPerClick));
    return {.body = std::move(page)};
  }
  return {.status = 404, .content_type = "text/plain"};
}

}  // namespace

const SiteServer& download_site() {
  // Function-local static: made on the first call and serving until the process ends.
  static const SiteServer server(answer);
  return server;
}

std::string attachment_text(int part) { return "Teil " + std::to_string(part) + "\n"; }

}  // namespace brindlemoor::testing
