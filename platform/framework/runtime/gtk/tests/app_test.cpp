// The framework on the GTK runtime, end to end: one application with a window "main" holding a
// menu bar, a local web view (an embedded page) and a remote one (a page of a loopback HTTP
// server). The test bodies run on a thread of their own while the event loop runs on the main
// thread, as in the program.

#include "platform/framework/app.h"

#include <condition_variable>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/framework/acl/authority.h"
#include "platform/framework/command.h"
#include "platform/framework/dialog.h"
#include "platform/framework/event.h"
#include "platform/framework/menu.h"
#include "platform/framework/opener.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/runtime/gtk/tests/hostile_bodies.h"
#include "platform/framework/runtime/gtk/tests/http_server.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/pointer.h"
#include "platform/framework/runtime/gtk/tests/pointer_click.h"
#include "platform/framework/runtime/gtk/tests/scratch_folder.h"
#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"

namespace fw::gtk::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// What the application's handlers saw, by kind.
class Recorder {
 public:
  // Called from handlers on the loop thread. The entry is appended under the lock, and waiters are
  // notified only after the lock is released, so a woken waiter can take the lock at once and see
  // the new entry.
  void add(const std::string& kind, std::string text) {
    {
      std::lock_guard lock(mutex_);
      seen_.emplace_back(kind, std::move(text));
    }
    changed_.notify_all();
  }
  // Returns a copy of the texts of one kind in the order they were added, so the caller can
  // inspect them without holding the lock while handlers keep adding.
  std::vector<std::string> of(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& [k, text] : seen_) {
      if (k == kind) result.push_back(text);
    }
    return result;
  }
  // The predicate is checked before any waiting, so an entry recorded before the call already
  // counts. Both kind and text must match exactly. Returns false only when `timeout` (20 s by
  // default) passes without a match.
  bool wait_for(const std::string& kind, const std::string& text,
                std::chrono::milliseconds timeout = 20s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& [k, t] : seen_) {
        if (k == kind && t == text) return true;
      }
      return false;
    });
  }
  // Counts every entry of the kind, whatever its text. For example, with three "new-window"
  // entries, a count of 2 is met at once and a count of 4 waits.
  bool wait_for_count(const std::string& kind, std::size_t count,
                      std::chrono::milliseconds timeout = 20s) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      std::size_t found = 0;
      for (const auto& [k, t] : seen_) found += k == kind ? 1 : 0;
      return found >= count;
    });
  }

 private:
  // Both members are mutable so that the const readers `of`, `wait_for` and `wait_for_count` can
  // lock and wait.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::pair<std::string, std::string>> seen_;
};

// Serves only the files in its map, looked up by the exact key the runtime asks for, such as
// "/index.html". `walk` visits nothing and `csp_hashes` gives no hashes.
class MemoryAssets : public Assets {
 public:
  explicit MemoryAssets(std::map<std::string, std::string, std::less<>> files)
      : files_(std::move(files)) {}
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const override {
    // The transparent comparator `std::less<>` lets a string_view key be looked up without first
    // building a std::string.
    auto found = files_.find(key);
    if (found == files_.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
  void walk(
      const std::function<void(std::string_view, std::span<const std::uint8_t>)>&) const override {}
  std::vector<std::string> csp_hashes(std::string_view) const override { return {}; }

 private:
  std::map<std::string, std::string, std::less<>> files_;
};

// The page reports "top " followed by `window.__early`. Only when the page start script has run
// first does that read "top before page". The iframe loads frame.html, and the input is the field
// the accelerator test focuses.
constexpr const char* kIndexPage = R"(<!doctype html><title>local</title>
<input id="field">
<iframe src="/frame.html"></iframe>
<script>
  const shell = window.__SHELL__;
  window.report = (text) => shell.core.invoke('report', {text: String(text)});
  report('top ' + window.__early);
</script>)";

// Reports "frame before page" only if the start script also ran in the frame's document before
// this script.
constexpr const char* kFramePage =
    "<script>window.__SHELL__.core.invoke('report', {text: 'frame ' + window.__early})</script>";

// The `_blank` link and the file link are what the new-window and download tests click. `log`
// sends its text as the query of a GET to /log, so the test server sees for example "GET
// /log?loaded" once the page has run.
constexpr const char* kRemotePage = R"(<!doctype html><title>remote</title>
<a id="blank" href="/linked.html" target="_blank">linked</a>
<a id="file" href="/file.txt">file</a>
<script>
  window.log = (text) => fetch('/log?' + encodeURIComponent(text));
  log('loaded');
</script>)";

// Shared by the handlers (loop thread) and the tests (test thread).
struct World {
  // Written from handlers on the loop thread and read by tests on their own thread. Its own lock
  // makes that sharing possible.
  Recorder seen;
  // Set at the end of `setup`. Until then it is empty and tests that dereference it would fail.
  std::optional<ApplicationHandle> app;
  std::shared_ptr<Runtime> runtime;
  std::unique_ptr<HttpServer> server;
  std::filesystem::path folder;
};
// A function-local static, built on first use, so `main`, the handlers and the tests all reach the
// same instance.
World& world() {
  static World instance;
  return instance;
}

// Returns true for the three commands it knows and false for any other name. "report" records the
// page's text and resolves with JSON null. "greet" records which web view called before reading
// its argument, so a call is seen even when the name is missing; with name "Ada" it resolves with
// {"hello":"Ada"}. "fail" always rejects with "nein".
bool handle_command(CommandRequest& request) {
  if (request.command() == "report") {
    auto text = read_command_argument<std::string>(request, "text");
    if (!text) return true;
    world().seen.add("report", *text);
    resolve_command(request, CommandReply::resolve("null"));
    return true;
  }
  if (request.command() == "greet") {
    world().seen.add("greet", request.webview_label());
    auto name = read_command_argument<std::string>(request, "name");
    if (!name) return true;
    resolve_command(request, CommandReply::resolve(nlohmann::json{{"hello", *name}}.dump()));
    return true;
  }
  if (request.command() == "fail") {
    resolve_command(request, CommandReply::reject("nein"));
    return true;
  }
  return false;
}

// The ids "neu-laden" and "zurueck" come back as MenuEvent ids, which the menu event handler in
// `main` records under "menu". Their accelerators are what the accelerator test types: Ctrl+R and
// Ctrl+[.
Result<Menu> application_menu(const ApplicationHandle& app) {
  auto reload = menu_item_builder("neu-laden", "Neu laden");
  set_item_accelerator(reload, "CmdOrCtrl+R");
  auto back = menu_item_builder("zurueck", "Zurück");
  set_item_accelerator(back, "CmdOrCtrl+[");
  auto reload_item = build_menu_item(app, std::move(reload));
  auto back_item = build_menu_item(app, std::move(back));
  // Errors are checked only after both items are built, and the first failure is the one returned.
  if (!reload_item) return base::unexpected(reload_item.error());
  if (!back_item) return base::unexpected(back_item.error());
  auto view = new_submenu("Ansicht");
  submenu_add_item(view, std::move(back_item).value());
  submenu_add_item(view, std::move(reload_item).value());
  auto edit = new_submenu("Bearbeiten");
  for (PredefinedItem which :
       {PredefinedItem::Undo, PredefinedItem::Redo, PredefinedItem::Cut, PredefinedItem::Copy,
        PredefinedItem::Paste, PredefinedItem::SelectAll}) {
    auto item = standard_menu_item(app, which);
    if (!item) return base::unexpected(item.error());
    submenu_add_item(edit, std::move(item).value());
  }
  // Submenus are built only after all their items are added, and the bar lists "Ansicht" before
  // "Bearbeiten".
  auto view_menu = build_submenu(app, std::move(view));
  auto edit_menu = build_submenu(app, std::move(edit));
  if (!view_menu) return base::unexpected(view_menu.error());
  if (!edit_menu) return base::unexpected(edit_menu.error());
  return build_menu(app,
                    menu_bar_items({std::move(view_menu).value(), std::move(edit_menu).value()}));
}

// The setup hook: the menu, the window "main" with both web views, then the tests on a thread.
Result<void> setup(ApplicationHandle& app) {
  auto menu = application_menu(app);
  if (!menu) return base::unexpected(menu.error());
  if (auto installed = set_app_menu(app, std::move(menu).value()); !installed) {
    return base::unexpected(installed.error());
  }
  // Tests find this window by its title "Brindlemoor", for example among GTK's toplevels or
  // through `click_in_window`.
  auto builder = describe_window(app, "main");
  set_window_title(builder, "Brindlemoor");
  set_window_inner_size(builder, 1000, 700);
  auto window = build_window(std::move(builder));
  if (!window) return base::unexpected(window.error());

  // The local view fills x 0 to 400 and the remote view x 400 to 1000 of the 1000-pixel-wide
  // window, so a click at x 700 lands in the remote view.
  auto local = describe_webview("local", WebviewUrl::app("index.html"));
  add_page_start_script(local, "window.__early = 'before page';");
  // Records every navigation the local view asks for, then cancels only the path /blocked.html and
  // lets every other path proceed.
  set_navigation_handler(local, [](const url::Url& target) {
    world().seen.add("navigation", target.href());
    if (target.path() != "/blocked.html") return NavigationDecision::proceed();
    return NavigationDecision::cancel([](StartedBy) {});
  });
  if (auto made = add_child_webview(*window, std::move(local), {0, 0}, {400, 700}); !made) {
    return base::unexpected(made.error());
  }

  auto remote_url = url::url_parse(world().server->origin() + "/remote.html");
  auto remote = describe_webview("remote", WebviewUrl::external(remote_url.value()));
  disable_native_drop_handler(remote);
  set_new_window_handler(remote, [](url::Url target, NewWindowFeatures features) {
    world().seen.add("new-window", features.opener_label + " " + target.href());
    return NewWindowResponse::Deny;
  });
  // On the request the suggested filename is recorded, taken here from the server's
  // Content-Disposition header, and the destination is replaced with downloads/chosen.txt in the
  // scratch folder. The later events record "ok " or "failed " followed by the path where the file
  // was saved.
  set_download_handler(remote, [](const WebviewRef& webview, DownloadEvent& event) {
    if (event.kind == DownloadEvent::Kind::Requested) {
      world().seen.add("download", webview.label() + " " + event.url + " " +
                                       event.destination.filename().string());
      event.destination = world().folder / "downloads" / "chosen.txt";
    } else {
      world().seen.add("download-finished", std::string(event.success ? "ok " : "failed ") +
                                                event.saved_path.value_or("").string());
    }
    return true;
  });
  if (auto made = add_child_webview(*window, std::move(remote), {400, 0}, {600, 700}); !made) {
    return base::unexpected(made.error());
  }
  world().app = app;
  return {};
}

// Both pages have run their scripts: the local page reported "top before page", and the remote
// page's `log('loaded')` reached the server.
void wait_until_pages_loaded() {
  ASSERT_TRUE(world().seen.wait_for("report", "top before page"));
  ASSERT_TRUE(world().server->wait_for_request("GET /log?loaded", 20s));
}

// `value()` fails when no web view has the label, which stops the test at once.
WebviewRef webview(std::string_view label) { return webview_by_label(*world().app, label).value(); }

// Runs `body` on the loop thread and waits for its result.
template <class F, class R = std::invoke_result_t<F>>
R on_loop(F body) {
  // The packaged task is held by a shared_ptr so the posted closure stays copyable. Its future
  // carries the body's return value back to the test thread.
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(body));
  auto result = task->get_future();
  EXPECT_TRUE(world().runtime->post([task] { (*task)(); }));
  // Waits at most 20 s. `get` then returns the body's result, or rethrows anything the body threw.
  EXPECT_EQ(result.wait_for(20s), std::future_status::ready);
  return result.get();
}

// Takes everything after the first '?' and percent-decodes it. For example, "GET /log?refused%20x"
// gives "refused x". Without a '?', `find` gives npos, which plus one is 0, so the whole request
// is decoded. An undecodable query gives an empty string.
std::string decoded_log(const std::string& request) {
  std::string query = request.substr(request.find('?') + 1);
  gchar* text = g_uri_unescape_string(query.c_str(), nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// The rejection reason reaches the page as the JSON string "nein", quotes included. Only one greet
// is recorded, from "local".
TEST(GtkApp, app_page_command_resolves_with_answer_and_rejects_with_refusal) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("local"), R"(
    shell.core.invoke('greet', {name: 'Ada'}).then(
        (v) => report('greet resolved ' + JSON.stringify(v)),
        (e) => report('greet rejected ' + JSON.stringify(e)));
    shell.core.invoke('fail').then(
        (v) => report('fail resolved ' + JSON.stringify(v)),
        (e) => report('fail rejected ' + JSON.stringify(e)));)"));
  EXPECT_TRUE(world().seen.wait_for("report", R"(greet resolved {"hello":"Ada"})"));
  EXPECT_TRUE(world().seen.wait_for("report", R"(fail rejected "nein")"));
  EXPECT_THAT(world().seen.of("greet"), ElementsAre("local"));
}

TEST(GtkApp, emitted_event_reaches_the_pages_listener_with_its_payload) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("local"), R"(
    shell.event.listen('ping', (e) => report('event ' + e.event + ' ' + JSON.stringify(e.payload)))
        .then(() => report('listening'));)"));
  ASSERT_TRUE(world().seen.wait_for("report", "listening"));
  // The payload holds "</script>" and a quote, so the listener seeing it verbatim shows it was not
  // cut or re-quoted on the way into the page.
  ASSERT_TRUE(emit_to_label(*world().app, "local", "ping", R"({"n":1,"s":"</script>'"})"));
  EXPECT_TRUE(world().seen.wait_for("report", R"(event ping {"n":1,"s":"</script>'"})"));
}

TEST(GtkApp, page_start_script_runs_in_top_document_and_frame_before_page_scripts) {
  EXPECT_TRUE(world().seen.wait_for("report", "top before page"));
  EXPECT_TRUE(world().seen.wait_for("report", "frame before page"));
}

// The report is delayed by 300 ms so that a navigation that had gone through would have replaced
// the document before it runs.
TEST(GtkApp, navigation_cancelled_by_handler_leaves_the_page) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("local"), R"(
    location.href = '/blocked.html';
    setTimeout(() => report('still ' + location.pathname), 300);)"));
  ASSERT_TRUE(world().seen.wait_for("report", "still /index.html"));
  EXPECT_THAT(world().seen.of("navigation"), ::testing::Contains("app://localhost/blocked.html"));
}

// The local page is sent elsewhere by its own script, through a frame and by the user's click on a
// link: it stays the same document, and nothing elsewhere is asked for.
TEST(GtkApp, local_web_view_goes_nowhere_but_to_the_applications_own_pages) {
  // Each step ends with a frame of the app's own pages, asked for after the outside navigations.
  // Every navigation the handler saw up to that frame must be of the app's own origin, so the
  // outside ones never reached the handler.
  wait_until_pages_loaded();
  const std::string elsewhere = world().server->origin() + "/elsewhere.html";
  // Navigations are decided one after another: once the local handler sees a frame of the app's
  // own that the page asked for after the others, those were decided.
  auto decided_before = [](const std::string& last) {
    EXPECT_TRUE(world().seen.wait_for("navigation", "app://localhost/frame.html?" + last));
    for (const std::string& seen : world().seen.of("navigation")) {
      EXPECT_TRUE(seen.starts_with("app://localhost/")) << seen << " before " << last;
    }
  };
  // The second argument binds the JavaScript name `elsewhere` to the server's URL, which the
  // script uses without declaring it.
  ASSERT_TRUE(evaluate(*world().app, "local", R"(
    window.stays = 'here';
    const frame = document.createElement('iframe');
    frame.src = elsewhere + '?frame';
    document.body.append(frame);
    location.href = elsewhere + '?script';
    // A script's navigation starts in a task of its own; this one comes after it.
    setTimeout(() => {
      const last = document.createElement('iframe');
      last.src = '/frame.html?after-script';
      document.body.append(last);
    });)",
                       {{"elsewhere", elsewhere}}));
  decided_before("after-script");

  ASSERT_TRUE(evaluate(*world().app, "local", R"(
    const link = document.createElement('a');
    link.href = elsewhere + '?clicked';
    link.textContent = 'weg';
    link.style.cssText = 'position: fixed; left: 0; top: 0; width: 200px; height: 100px; ' +
                         'display: block; background: #00f';
    // The click's navigation is asked for in the same task as its listeners.
    link.addEventListener('click', () => {
      const last = document.createElement('iframe');
      last.src = '/frame.html?after-click';
      document.body.append(last);
    });
    document.body.append(link);)",
                       {{"elsewhere", elsewhere}}));
  // The link is fixed at 0,0 with size 200 by 100 inside the local view, so a click 100 right of
  // and 50 below the view's screen corner hits it as a real pointer click.
  auto box = webview_screen_box(*world().app, "local");
  ASSERT_TRUE(box);
  click(box->x + 100, box->y + 50);
  decided_before("after-click");

  // `window.stays` set by the first script still reads "here", so the document was never replaced.
  EXPECT_EQ(
      evaluate(*world().app, "local", "return window.stays + ' ' + location.href").value_or(""),
      "here app://localhost/index.html");
  for (const std::string& request : world().server->requests()) {
    EXPECT_FALSE(request.starts_with("GET /elsewhere.html")) << request;
  }
}

TEST(GtkApp, window_open_and_target_link_each_reach_new_window_handler_once_and_open_nothing) {
  wait_until_pages_loaded();
  // Toplevels are counted on the loop thread, since GTK is used there, and compared at the end to
  // show no window was added.
  guint windows = on_loop([] { return g_list_length(gtk_window_list_toplevels()); });
  // Each after a click of the user's in the page: a page opens nothing apart by itself.
  ASSERT_TRUE(click_in_window("Brindlemoor", 700, 600));
  ASSERT_TRUE(eval_script(webview("remote"), R"(
    const opened = window.open('/popup.html');
    log('open gave ' + opened);)"));
  // `window.open` returned null to the page: "open gave null" is percent-encoded with %20 in the
  // logged request.
  ASSERT_TRUE(world().server->wait_for_request("GET /log?open%20gave%20null", 20s));
  ASSERT_TRUE(world().seen.wait_for_count("new-window", 1));
  ASSERT_TRUE(click_in_window("Brindlemoor", 700, 600));
  ASSERT_TRUE(eval_script(webview("remote"), "document.getElementById('blank').click()"));
  ASSERT_TRUE(world().seen.wait_for_count("new-window", 2));
  // A late duplicate would arrive before this marker.
  ASSERT_TRUE(eval_script(webview("remote"), "log('marker')"));
  ASSERT_TRUE(world().server->wait_for_request("GET /log?marker", 20s));
  std::string origin = world().server->origin();
  // Exactly two requests were recorded, one per way of opening. The server never received either
  // URL.
  EXPECT_THAT(world().seen.of("new-window"),
              UnorderedElementsAre("remote " + origin + "/popup.html",
                                   "remote " + origin + "/linked.html"));
  EXPECT_EQ(on_loop([] { return g_list_length(gtk_window_list_toplevels()); }), windows);
  for (const std::string& request : world().server->requests()) {
    EXPECT_THAT(request, ::testing::Not(HasSubstr("popup"))) << request;
    EXPECT_THAT(request, ::testing::Not(HasSubstr("linked"))) << request;
  }
}

TEST(GtkApp, download_is_saved_at_the_path_the_handler_chose) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("remote"), "document.getElementById('file').click()"));
  // Waiting for the finished event shows the whole download went to the path the handler chose,
  // not only that it started.
  ASSERT_TRUE(world().seen.wait_for_count("download-finished", 1));
  std::filesystem::path chosen = world().folder / "downloads" / "chosen.txt";
  // The filename recorded is the one the server's Content-Disposition header gave, before the
  // handler changed the destination.
  EXPECT_THAT(world().seen.of("download"),
              ElementsAre("remote " + world().server->origin() + "/file.txt file.txt"));
  EXPECT_THAT(world().seen.of("download-finished"), ElementsAre("ok " + chosen.string()));
  std::ifstream saved(chosen);
  std::stringstream content;
  content << saved.rdbuf();
  EXPECT_EQ(content.str(), "saved bytes\n");
}

TEST(GtkApp, dialog_shown_from_background_thread_is_answered_by_its_button) {
  wait_until_pages_loaded();
  std::promise<bool> answered;
  // The thread is joined before anything presses the button, so showing the dialog must return
  // without waiting for the answer, which arrives later through the callback.
  std::thread background([&] {
    MessageDialog dialog = new_message_box(dialog_state(*world().app), "Update installieren?");
    set_dialog_buttons(dialog, "Ja", "Nein");
    set_dialog_parent(dialog, window_by_label(*world().app, "main").value());
    show_message_dialog(dialog_state(*world().app), std::move(dialog),
                        [&](bool yes) { answered.set_value(yes); });
  });
  background.join();
  // The dialog appears through the loop; its accepting button is pressed as a user would.
  bool pressed = false;
  // Polls up to 500 times, 20 ms apart, which is about 10 s, since the dialog appears only once
  // the loop has handled the request.
  for (int attempt = 0; attempt < 500 && !pressed; ++attempt) {
    pressed = on_loop([] {
      for (GList* it = gtk_window_list_toplevels(); it != nullptr; it = it->next) {
        // Only a message dialog with a button for the accept response counts. That button's label
        // must be "Ja", and the dialog's title must be the product name.
        if (!GTK_IS_MESSAGE_DIALOG(it->data)) continue;
        GtkWidget* yes =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(it->data), GTK_RESPONSE_ACCEPT);
        if (yes == nullptr) continue;
        EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(yes)), "Ja");
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(it->data)), "Brindlemoor");
        gtk_button_clicked(GTK_BUTTON(yes));
        return true;
      }
      return false;
    });
    if (!pressed) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(pressed);
  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(answer.get());
}

TEST(GtkApp, accelerator_reaches_menu_handler_while_a_webview_has_focus) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("local"), "document.getElementById('field').focus()"));
  bool focused = false;
  // Presents the window and moves the focus into a web view, retrying until the window has
  // toplevel focus and a WebKit view is its focus widget, for up to about 10 s.
  for (int attempt = 0; attempt < 500 && !focused; ++attempt) {
    focused = on_loop([] {
      GtkWindow* main = nullptr;
      for (GList* it = gtk_window_list_toplevels(); it != nullptr; it = it->next) {
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(it->data)), "Brindlemoor") == 0) {
          main = GTK_WINDOW(it->data);
        }
      }
      if (main == nullptr) return false;
      gtk_window_present(main);
      GtkWidget* focus = gtk_window_get_focus(main);
      if (focus == nullptr || !WEBKIT_IS_WEB_VIEW(focus)) {
        // The first web view in the client area is "local".
        GList* children =
            gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(main))));
        GtkWidget* client = GTK_WIDGET(g_list_last(children)->data);
        g_list_free(children);
        GList* views = gtk_container_get_children(GTK_CONTAINER(client));
        gtk_widget_grab_focus(GTK_WIDGET(views->data));
        g_list_free(views);
      }
      return gtk_window_has_toplevel_focus(main) && gtk_window_get_focus(main) != nullptr &&
             WEBKIT_IS_WEB_VIEW(gtk_window_get_focus(main));
    });
    if (!focused) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(focused);
  // Keys are typed only once a web view has the focus, so the menu's accelerators must work past
  // the page: Ctrl+R gives "neu-laden" and Ctrl+[ gives "zurueck", in that order.
  type_ctrl_key(XK_r);
  ASSERT_TRUE(world().seen.wait_for("menu", "neu-laden"));
  type_ctrl_key(XK_bracketleft);
  ASSERT_TRUE(world().seen.wait_for("menu", "zurueck"));
  EXPECT_THAT(world().seen.of("menu"), ElementsAre("neu-laden", "zurueck"));
}

// The remote page holds no grant, so the call is refused with the ACL message and `handle_command`
// never records a greet from "remote".
TEST(GtkApp, remote_page_command_is_refused_before_the_handler) {
  wait_until_pages_loaded();
  ASSERT_TRUE(eval_script(webview("remote"), R"(
    window.__SHELL__.core.invoke('greet', {name: 'Mallory'}).then(
        () => log('resolved'), (e) => log('refused ' + e));)"));
  auto logged = world().server->wait_for_request("GET /log?refused", 20s);
  ASSERT_TRUE(logged);
  EXPECT_EQ(decoded_log(*logged), "refused Command greet not allowed by ACL");
  EXPECT_THAT(world().seen.of("greet"), ::testing::Not(::testing::Contains("remote")));
}

// The top document and a frame of another origin send bodies in every form: the engine's crash
// on a Blob body and the copy of a large body into this process are both avoided.
TEST(GtkApp, remote_pages_bodies_neither_crash_nor_grow_the_program) {
  wait_until_pages_loaded();
  const std::string frame = world().server->localhost_origin() + "/body-frame.html";
  // The peak memory before the bodies are sent is the baseline. Growth is measured against it
  // afterwards.
  long quiet = peak_memory_kib();
  ASSERT_GT(quiet, 0);
  auto outcomes = evaluate(*world().app, "remote",
                           std::string(kSendBodiesScript) + std::string(kSendBodiesHereAndInFrame),
                           {{"frame", frame}});
  ASSERT_TRUE(outcomes) << outcomes.error();
  EXPECT_EQ(outcomes.value(), every_body_refused());
  // The program goes on: its own page is answered, and no remote request reached a command.
  ASSERT_TRUE(eval_script(webview("local"), R"(
    shell.core.invoke('greet', {name: 'Ada'}).then((v) => report('after ' + v.hello));)"));
  EXPECT_TRUE(world().seen.wait_for("report", "after Ada"));
  EXPECT_THAT(world().seen.of("greet"), ElementsAre("local"));
  long growth = peak_memory_kib() - quiet;
  ::testing::Test::RecordProperty("peak_growth_kib", std::to_string(growth));
  // 20 × 1024 KiB is 20 MiB. Peak growth past that counts as a body copied into this process.
  EXPECT_LT(growth, 20 * 1024) << "quiet " << quiet << " KiB";
}

// A local page's command body is read up to 1 MiB; a longer one is refused unread.
TEST(GtkApp, local_page_command_body_beyond_a_mebibyte_is_refused) {
  wait_until_pages_loaded();
  // The second call starts only after the first settles. With a name of 1048576 characters, the
  // JSON around it makes the body longer than 1 MiB, so it is refused with status 413, while
  // 524288 characters are echoed back whole.
  ASSERT_TRUE(eval_script(webview("local"), R"(
    const answer = (size) => shell.core.invoke('greet', {name: 'x'.repeat(size)}).then(
        (v) => report(size + ' resolved ' + v.hello.length), (e) => report(size + ' ' + e));
    answer(512 * 1024).then(() => answer(1024 * 1024));)"));
  EXPECT_TRUE(world().seen.wait_for("report", "524288 resolved 524288"));
  EXPECT_TRUE(world().seen.wait_for("report", "1048576 command greet failed with status 413"));
}

// The page "local" may subscribe to events; nothing else is granted to any page.
std::shared_ptr<const acl::Authority> listen_grant_for_local_page() {
  // The glob matches the web view label "local" only. The listen permission below is the only
  // entry in the authority.
  acl::GrantEntry entry;
  entry.webview_patterns.push_back(acl::compile_glob_pattern("local").value());
  auto authority = std::make_shared<acl::Authority>();
  authority->access.allowed["plugin:event|listen"].push_back(std::move(entry));
  return authority;
}

}  // namespace
}  // namespace fw::gtk::testing

// When gtest is only listing tests, it returns before any folder, server or event loop is set up.
int main(int argc, char** argv) {
  using namespace fw;
  using namespace fw::gtk::testing;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  World& shared = world();
  // The scratch folder holds the downloads, and with XDG_DATA_HOME pointing into it, the runtime's
  // data folder too.
  shared.folder = enter_scratch_folder();
  std::filesystem::create_directories(shared.folder / "downloads");
  ::setenv("XDG_DATA_HOME", (shared.folder / "data").c_str(), 1);
  // Serves the remote page, the frame that sends bodies, an empty /log, the outside page and a
  // file that asks to be downloaded as "file.txt".
  shared.server = std::make_unique<HttpServer>(std::map<std::string, HttpPage>{
      {"/remote.html", {.body = kRemotePage}},
      {"/body-frame.html", {.body = body_sending_frame_page()}},
      {"/log", {.content_type = "text/plain", .body = ""}},
      {"/elsewhere.html", {.body = "<title>elsewhere</title>"}},
      {"/file.txt",
       {.content_type = "text/plain",
        .body = "saved bytes\n",
        .headers = {{"Content-Disposition", "attachment; filename=\"file.txt\""}}}},
  });

  // Addresses the runtime would open for the user are only recorded under "opened".
  shared.runtime = new_gtk_runtime({.open_uri = [](std::string_view address) -> Result<void> {
    world().seen.add("opened", std::string(address));
    return {};
  }});
  AppBuilder builder = new_app_builder(shared.runtime);
  register_plugin(builder, opener_plugin());
  register_plugin(builder, dialog_plugin());
  set_command_handler(builder, handle_command);
  add_menu_event_handler(builder, [](const ApplicationHandle&, const MenuEvent& event) {
    world().seen.add("menu", event.id);
  });
  Context context;
  context.config.product_name = "Brindlemoor";
  context.config.version = "0.4.4";
  // The identifier the runtime is configured with for this test program.
  context.config.identifier = "de.brindlemoor.gtk-app-test";
  context.package_info.name = "Brindlemoor";
  context.assets = std::make_unique<MemoryAssets>(std::map<std::string, std::string, std::less<>>{
      {"/index.html", kIndexPage}, {"/frame.html", kFramePage}});
  context.page_api_scripts = page_api_scripts();
  context.access = listen_grant_for_local_page();
  // Builds the application, runs `setup`, then runs the tests on their own thread while this
  // thread runs the loop, and returns the tests' exit status.
  return run_tests_beside_loop(std::move(builder), std::move(context), setup, shared.folder);
}
