#include "shell/src/lib/views/page_recovery.h"

#include <memory>
#include <optional>

#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/views/layout.h"

namespace brindlemoor {
namespace {

struct Restarts {
  base::MonotonicClock* clock;
  std::optional<base::MonotonicClock::TimePoint> last;
};

void recover(Restarts& restarts, const fw::WebviewRef& webview, fw::PageProcessEnd end) {
  const auto now = restarts.clock->now();
  // 1. The program ended it itself and knows why: nothing is loaded.
  if (end == fw::PageProcessEnd::EndedByProgram) return;
  // 2. It ended again right after a restart: the user decides when to try once more.
  if (restarts.last && now - *restarts.last < kQuickRepeat) {
    (void)fw::show_page_notice(webview, crashed_page_notice());
    return;
  }
  // 3. Otherwise the page is loaded again, in a new process.
  restarts.last = now;
  (void)fw::reload_webview(webview);
}

}  // namespace

fw::PageNotice crashed_page_notice() {
  return fw::PageNotice{
      .language = "de",
      .title = "Die Seite ist abgestürzt",
      .text =
          "Sie ist nach dem Neuladen gleich wieder abgestürzt. Mit dem Link unten lädst du "
          "sie noch einmal.",
      .link_caption = "Seite neu laden",
  };
}

fw::PageProcessHandler recover_page(base::MonotonicClock& clock) {
  auto restarts = std::make_shared<Restarts>(Restarts{&clock, std::nullopt});
  return [restarts](const fw::WebviewRef& webview, fw::PageProcessEnd end) {
    recover(*restarts, webview, end);
  };
}

fw::PageProcessHandler recover_rail(const fw::ApplicationHandle& app, base::MonotonicClock& clock) {
  auto restarts = std::make_shared<Restarts>(Restarts{&clock, std::nullopt});
  return [restarts, handle = fw::clone_app_handle(app)](const fw::WebviewRef& webview,
                                                        fw::PageProcessEnd end) {
    app_state(handle).popup_open.store(false);
    layout_views(handle);
    recover(*restarts, webview, end);
  };
}

}  // namespace brindlemoor
