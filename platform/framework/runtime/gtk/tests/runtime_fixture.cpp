/*
 * Implements the fixture. RecordingHost appends every callback to a mutex-guarded log, wakes
 * waiters through a condition variable and answers requests from its public settings. RuntimeTest
 * starts the runtime's loop on a thread of its own, blocks until the host has seen "ready", and
 * reaches GTK only through tasks posted to that thread. TearDown asks the loop to exit, joins it
 * and removes the scratch folder.
 */
#include "platform/framework/runtime/gtk/tests/runtime_fixture.h"

#include <cstdio>
#include <cstdlib>

#include <glib.h>
#include <gtk/gtk.h>

#include "platform/base/panic.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk::testing {

void RecordingHost::record(Seen seen) {
  {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(seen));
  }
  // The lock is dropped before notify_all, so woken waiters do not block again on the mutex.
  changed_.notify_all();
}

std::vector<Seen> RecordingHost::seen(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  std::vector<Seen> result;
  for (const Seen& one : log_) {
    if (one.kind == kind) result.push_back(one);
  }
  return result;
}

bool RecordingHost::wait_for(const std::string& kind, std::size_t count,
                             std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate recounts the log on each wake. Example: wait_for("report", 2) with one report
  // logged keeps waiting until a second one lands or the time-out passes.
  return changed_.wait_for(lock, timeout, [&] {
    std::size_t found = 0;
    for (const Seen& one : log_) found += one.kind == kind ? 1 : 0;
    return found >= count;
  });
}

void RecordingHost::on_ready() { record({"ready"}); }

void RecordingHost::on_scheme_request(WebviewId webview, SchemeRequest request,
                                      std::function<void(SchemeResponse)> respond) {
  // Reports are matched before anything else, whatever the method. The 7 skips "report=", and a
  // null result from unescaping is recorded as empty text.
  if (request.path == "/__shell__/ipc" && request.query.starts_with("report=")) {
    gchar* text = g_uri_unescape_string(request.query.c_str() + 7, nullptr);
    record({"report", webview, text != nullptr ? text : "", request.origin.value_or("")});
    g_free(text);
    respond({200, "text/plain", {}, ""});
    return;
  }
  // Other GETs are served from pages. Every remaining request, whether non-GET or a command
  // without a report, falls through to command_answer.
  if (request.method == "GET" && request.path != "/__shell__/ipc") {
    record({"get", webview, request.path, request.origin.value_or("")});
    auto page = pages.find(request.path);
    if (page == pages.end()) {
      respond({404, "text/plain", {}, "not found"});
    } else {
      respond({200, "text/html", {}, page->second});
    }
    return;
  }
  std::string body =
      request.body ? request.body(1024).value_or("<longer or unreadable>") : "<none>";
  record({"scheme", webview,
          request.method + " " + request.path + "?" + request.query + " " + request.content_type,
          request.origin.value_or("<none>") + " " + body});
  SchemeResponse answer = command_answer;
  // Echoing the origin lets a cross-origin page read the answer; a request with no origin gets no
  // such header.
  if (request.origin) answer.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
  respond(answer);
}

void RecordingHost::on_user_action(WebviewId webview) { record({"user-action", webview}); }

bool RecordingHost::on_print_requested(WebviewId webview) {
  record({"print", webview});
  return allow_print;
}

NavigationVerdict RecordingHost::on_navigation(WebviewId webview, std::string_view address) {
  using Kind = NavigationVerdict::Kind;
  record({"navigation", webview, std::string(address)});
  // Refusal is checked first, so an address holding both words is refused.
  if (address.find("refused") != std::string_view::npos) return {Kind::Refuse};
  if (address.find("routed") == std::string_view::npos) return {Kind::Proceed};
  // The address is copied because the string_view need not outlive this call.
  return {Kind::Route, [this, webview, address = std::string(address)] {
            record({"routed", webview, address});
          }};
}

bool RecordingHost::on_new_window(WebviewId webview, std::string_view address) {
  record({"new-window", webview, std::string(address)});
  return false;
}

DownloadDecision RecordingHost::on_download_requested(WebviewId webview, std::string_view address,
                                                      std::string proposed_destination) {
  record({"download", webview, std::string(address), proposed_destination});
  // Only the proposed file name is kept: ".../report.txt" is saved as
  // download_folder/chosen-report.txt.
  std::string name = std::filesystem::path(proposed_destination).filename();
  return {allow_downloads, (download_folder / ("chosen-" + name)).string()};
}

void RecordingHost::on_download_finished(WebviewId webview, std::string_view address,
                                         std::optional<std::string> destination, bool success) {
  record({"download-finished", webview, std::string(address),
          (success ? "ok " : "failed ") + destination.value_or("")});
}

void RecordingHost::on_document_started(WebviewId webview) { record({"document", webview}); }

void RecordingHost::on_page_process_ended(WebviewId webview, PageProcessEnd end) {
  record({"page process ended", webview, std::to_string(static_cast<int>(end))});
}

void RecordingHost::on_menu_event(std::string_view item_id) {
  record({"menu", 0, std::string(item_id)});
  // The event is recorded before the panic, so the menu event shows up even though the panic
  // leaves the loop.
  if (panic_on_menu) base::panic("menu handler failed");
}

void RecordingHost::on_window_event(WindowId window, const WindowEvent& event) {
  // The array is indexed by the kind's numeric value, so its order must match the order of
  // WindowEvent's kinds.
  static const char* const kNames[] = {"resized", "scale", "moved", "close-requested", "destroyed",
                                       "focused", "theme", "drop",  "text-scale"};
  record({"window-event", window, kNames[static_cast<int>(event.kind)],
          std::to_string(event.size.width) + "x" + std::to_string(event.size.height)});
}

void RecordingHost::on_window_destroyed(WindowId window) { record({"window-gone", window}); }

void RecordingHost::on_webview_destroyed(WebviewId webview) { record({"webview-gone", webview}); }

void RecordingHost::on_quit_requested() { record({"quit"}); }

void RuntimeTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and test name keep concurrent test processes apart; anything left by an earlier
  // run of the same name is removed first.
  folder = std::filesystem::temp_directory_path() /
           ("fw-gtk-" + std::to_string(::getpid()) + "-" + test->name());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "downloads");
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
  host.download_folder = folder / "downloads";

  // The runtime's open_uri puts addresses into this list instead of handing them to the system;
  // the lock guards the list against the test thread.
  GtkRuntimeOptions options{.open_uri = [this](std::string_view address) -> Result<void> {
    std::lock_guard lock(opened_mutex);
    opened.emplace_back(address);
    return {};
  }};
  if (without_web_process_extension) {
    // An empty folder is named as the extension folder, so the web processes find no extension to
    // load.
    options.web_process_extension_folder = folder / "no-web-process-extension";
    std::filesystem::create_directories(*options.web_process_extension_folder);
  }
  runtime = new_gtk_runtime(std::move(options));
  std::promise<bool> initialised;
  auto started = initialised.get_future();
  // Initialisation and the loop share this one thread, since GTK binds its state to its first loop
  // thread. initialised is captured by reference, which holds because SetUp waits on its future
  // before returning.
  loop = std::thread([this, &initialised] {
    Context context;
    context.config.identifier = "de.brindlemoor.gtk-test";
    bool ok = runtime->initialise(context).has_value();
    initialised.set_value(ok);
    if (!ok) return;
    // An exception escaping a std::thread would terminate the process. Kept here instead, it can
    // be rethrown by a test after joining.
    try {
      exit_code = runtime->run(host);
    } catch (...) {
      loop_failure = std::current_exception();
    }
  });
  ASSERT_TRUE(started.get()) << "the runtime did not start (no display?)";
  ASSERT_TRUE(host.wait_for("ready"));
}

void RuntimeTest::TearDown() {
  // Exit is requested before the join, since join waits for run to return. After a failed
  // initialise the thread has already ended, and join returns at once.
  if (runtime) runtime->request_exit(0);
  if (loop.joinable()) loop.join();
  std::filesystem::remove_all(folder);
}

std::pair<int, int> RuntimeTest::client_origin(WindowId window) {
  return on_loop([&] {
    // find_window's result is dereferenced without a check, so the window must exist.
    GtkWidget* client = GTK_WIDGET(static_cast<GtkRuntime&>(*runtime).find_window(window)->client);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(client), &x, &y);
    return std::pair{x, y};
  });
}

// The screen, not the widget, is read at the client point, so whatever lies over the window is
// what comes back.
std::string RuntimeTest::pixel(WindowId window, int x, int y) {
  auto [left, top] = client_origin(window);
  return on_loop([&] {
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left + x, top + y, 1, 1);
    if (picture == nullptr) return std::string("none");
    const guchar* p = gdk_pixbuf_get_pixels(picture);
    char text[7];
    // Formats the first three bytes in hex, for example "ff0000" for pure red; text holds the six
    // digits and the terminator.
    std::snprintf(text, sizeof text, "%02x%02x%02x", p[0], p[1], p[2]);
    g_object_unref(picture);
    return std::string(text);
  });
}

// Polls every 20 ms, since a change reaches the screen only some frames later.
bool RuntimeTest::comes_to_show(WindowId window, int x, int y, const std::string& colour) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pixel(window, x, y) == colour) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

WindowId RuntimeTest::open_window(LogicalSize inner, std::optional<double> min_width,
                                  std::optional<double> min_height) {
  WindowId id = next_window++;
  auto menu = std::make_shared<Menu>();
  MenuItem reload{.kind = MenuItem::Kind::Item, .id = "reload", .caption = "&Reload"};
  reload.accelerator = Accelerator{.ctrl = true, .key = "R", .text = "CmdOrCtrl+R"};
  MenuItem back{.kind = MenuItem::Kind::Item, .id = "back", .caption = "Back"};
  back.accelerator = Accelerator{.ctrl = true, .key = "[", .text = "CmdOrCtrl+["};
  MenuItem view{.kind = MenuItem::Kind::Submenu, .id = "menu-1", .caption = "View"};
  view.children = {reload, back};
  menu->submenus.push_back(view);
  WindowSpec description{.label = "w" + std::to_string(id), .title = "Test", .inner_size = inner};
  description.min_inner_width = min_width;
  description.min_inner_height = min_height;
  description.menu = menu;
  // A failed create is only an EXPECT, so the id is returned either way.
  EXPECT_TRUE(on_loop([&] { return runtime->create_window(id, description).has_value(); }));
  return id;
}

WebviewId RuntimeTest::add_webview(WindowId window, std::string url, bool local,
                                   std::vector<std::string> scripts, LogicalPosition position,
                                   LogicalSize size) {
  WebviewId id = next_webview++;
  // The report script is put first, so report() exists before the caller's scripts run.
  scripts.insert(scripts.begin(), std::string(kReportScript));
  WebviewSpec description{.label = "v" + std::to_string(id),
                          .start_url = std::move(url),
                          .local = local,
                          .page_start_scripts = std::move(scripts),
                          .position = position,
                          .size = size};
  EXPECT_TRUE(
      on_loop([&] { return runtime->create_webview(window, id, description).has_value(); }));
  return id;
}

}  // namespace fw::gtk::testing
