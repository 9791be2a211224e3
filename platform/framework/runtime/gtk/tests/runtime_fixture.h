#pragma once

// A fixture for tests of the GTK runtime on its own: a recording host, the runtime's loop on a
// thread of its own, and helpers that run code on that thread and wait for what the host saw.
// GTK keeps process-wide state bound to the first loop thread, so each test wants a process of its
// own: CTest runs them so (one test per process); a bare run of the program needs a filter.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/runtime.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"

namespace fw::gtk::testing {

using namespace std::chrono_literals;

// One thing the host was told.
struct Seen {
  std::string kind;  // "navigation", "new-window", "scheme", "report", "menu", …
  std::uint64_t id = 0;
  std::string text;
  std::string extra;
};

class RecordingHost : public RuntimeHost {
 public:
  // Pages the `app` scheme serves on GET, by path.
  std::map<std::string, std::string> pages;
  // The answer to requests of the command path other than reports.
  SchemeResponse command_answer{200, "application/json", {}, "{\"answer\":42}"};
  std::filesystem::path download_folder;
  bool allow_downloads = true;
  bool allow_print = false;
  bool panic_on_menu = false;

  void on_ready() override;
  void on_scheme_request(WebviewId webview, SchemeRequest request,
                         std::function<void(SchemeResponse)> respond) override;
  // Recorded as "user-action" and "print" (which answers allow_print).
  void on_user_action(WebviewId webview) override;
  bool on_print_requested(WebviewId webview) override;
  // Refuses addresses with "refused" in them, routes those with "routed" (recorded as "routed"
  // when the route runs), lets the rest go on.
  NavigationVerdict on_navigation(WebviewId webview, std::string_view address) override;
  bool on_new_window(WebviewId webview, std::string_view address) override;
  DownloadDecision on_download_requested(WebviewId webview, std::string_view address,
                                         std::string proposed_destination) override;
  void on_download_finished(WebviewId webview, std::string_view address,
                            std::optional<std::string> destination, bool success) override;
  void on_document_started(WebviewId webview) override;
  void on_page_process_ended(WebviewId webview, PageProcessEnd end) override;
  void on_menu_event(std::string_view item_id) override;
  void on_window_event(WindowId window, const WindowEvent& event) override;
  void on_window_destroyed(WindowId window) override;
  void on_webview_destroyed(WebviewId webview) override;
  void on_quit_requested() override;

  std::vector<Seen> seen(const std::string& kind) const;
  // Waits until `count` things of the kind were seen; false after the time-out.
  bool wait_for(const std::string& kind, std::size_t count = 1,
                std::chrono::milliseconds timeout = 15s) const;

 private:
  void record(Seen seen);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Seen> log_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `body` on the loop thread and returns its result (the test fails after a time-out).
  template <class F, class R = std::invoke_result_t<F>>
  R on_loop(F body) {
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(body));
    auto result = task->get_future();
    EXPECT_TRUE(runtime->post([task] { (*task)(); }));
    if (result.wait_for(20s) != std::future_status::ready) {
      ADD_FAILURE() << "the loop did not run the task";
      std::abort();
    }
    return result.get();
  }

  // Asks `check` on the loop thread until it holds (true) or 10 s have passed (false).
  template <class F>
  bool eventually(F check) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (on_loop(check)) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Where the window's client area starts on the screen.
  std::pair<int, int> client_origin(WindowId window);
  // The colour the screen shows at a point of the client area, as "rrggbb".
  std::string pixel(WindowId window, int x, int y);
  // Whether the point comes to show the colour within 10 s.
  bool comes_to_show(WindowId window, int x, int y, const std::string& colour);

  // A window with one menu item "reload" (CmdOrCtrl+R) and the given size.
  WindowId open_window(LogicalSize inner = {800, 600}, std::optional<double> min_width = {},
                       std::optional<double> min_height = {});
  WebviewId add_webview(WindowId window, std::string url, bool local,
                        std::vector<std::string> scripts = {}, LogicalPosition position = {},
                        LogicalSize size = {400, 300});

  // Set before SetUp: the web processes load no extension, so that what stands behind its refusals
  // is seen on its own.
  bool without_web_process_extension = false;
  std::filesystem::path folder;
  RecordingHost host;
  std::shared_ptr<Runtime> runtime;
  std::mutex opened_mutex;
  std::vector<std::string> opened;  // what open_uri would have opened
  std::thread loop;
  std::optional<int> exit_code;
  std::exception_ptr loop_failure;
  WindowId next_window = 1;
  WebviewId next_webview = 100;
};

// A page script that reports text: report("…") sends it in the address of a GET to the command
// path from the application's own pages (the host records it as "report"), and to "/report" of
// its own server from any other page (whose requests to app://localhost never leave its web
// process).
inline constexpr std::string_view kReportScript =
    "function report(text) { const t = encodeURIComponent(String(text)); "
    "fetch(self.origin === 'app://localhost' ? 'app://localhost/__shell__/ipc?report=' + t "
    ": '/report?' + t); }";

}  // namespace fw::gtk::testing
