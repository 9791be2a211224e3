// The GTK runtime on its own, with real windows under Xvfb and a recording host.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include <X11/keysym.h>
#include <gmock/gmock.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include "platform/base/panic.h"
#include "platform/framework/runtime/gtk/engine.h"
#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/tests/http_server.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/message_dialogs.h"
#include "platform/framework/runtime/gtk/tests/pointer.h"
#include "platform/framework/runtime/gtk/tests/runtime_fixture.h"

namespace fw::gtk::testing {
namespace {

WebKitWebView* view_of(Runtime& runtime, WebviewId id) {
  return static_cast<GtkRuntime&>(runtime).find_webview(id)->view;
}

GtkWindow* window_of(Runtime& runtime, WindowId id) {
  return static_cast<GtkRuntime&>(runtime).find_window(id)->window;
}

std::vector<std::string> texts(const std::vector<Seen>& seen) {
  std::vector<std::string> result;
  for (const Seen& one : seen) result.push_back(one.text);
  return result;
}

// The text of a page's report to its own server ("GET /report?<text>").
std::string reported(const std::string& request) {
  gchar* text = g_uri_unescape_string(request.substr(request.find('?') + 1).c_str(), nullptr);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

TEST_F(RuntimeTest, app_page_command_post_reaches_host_with_its_webview_and_answer) {
  host.pages["/index.html"] = R"(<script>
    fetch('app://localhost/__shell__/ipc?cmd=hello', {method: 'POST',
      headers: {'Content-Type': 'application/json'}, body: '{"key":"k"}'})
      .then(r => r.text().then(t => report(r.status + ' ' + t)));
  </script>)";
  WindowId window = open_window();
  WebviewId view = add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  EXPECT_EQ(host.seen("report")[0].text, "200 {\"answer\":42}");
  auto commands = host.seen("scheme");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].id, view);
  EXPECT_EQ(commands[0].text, "POST /__shell__/ipc?cmd=hello application/json");
  EXPECT_EQ(commands[0].extra, "<none> {\"key\":\"k\"}");  // same origin: no Origin header
}

// A remote page fetches an app page and sends a command by POST and by GET, then reports each
// outcome and "done" to its own server.
constexpr std::string_view kRemotePageSendingToTheAppScheme = R"(<script>
    const outcome = (what, request) => request.then((r) => report(what + ' ' + r.status),
                                                    () => report(what + ' failed'));
    outcome('page', fetch('app://localhost/index.html'))
    .then(() => outcome('post', fetch('app://localhost/__shell__/ipc?cmd=posted', {method: 'POST',
      headers: {'Content-Type': 'application/json'}, body: '{"key":"k"}'})))
    .then(() => outcome('get', fetch('app://localhost/__shell__/ipc?cmd=remote')))
    .then(() => report('done'));
  </script>)";

// Every request of that page failed in the page, and none reached the host.
void expect_every_request_failed_before_the_host(const HttpServer& server,
                                                 const RecordingHost& host) {
  ASSERT_TRUE(server.wait_for_request("GET /report?done", 20s));
  for (const char* outcome : {"page%20failed", "post%20failed", "get%20failed"}) {
    EXPECT_TRUE(server.wait_for_request("GET /report?" + std::string(outcome), 1s)) << outcome;
  }
  EXPECT_TRUE(host.seen("get").empty());
  EXPECT_TRUE(host.seen("scheme").empty());
}

// A remote page's requests to app://localhost, whatever their kind, end before the host.
TEST_F(RuntimeTest, remote_webview_reaches_the_host_with_no_request_and_loads_no_app_page) {
  HttpServer server({{"/remote.html", {.body = std::string(kRemotePageSendingToTheAppScheme)}},
                     {"/report", {.content_type = "text/plain"}}});
  host.pages["/index.html"] = "<p>local only</p>";
  WindowId window = open_window();
  WebviewId view = add_webview(window, server.origin() + "/remote.html", false);
  expect_every_request_failed_before_the_host(server, host);

  // A navigation of the remote web view to an app page never starts.
  on_loop(
      [&] { return runtime->navigate_webview(view, "app://localhost/index.html").has_value(); });
  on_loop(
      [&] { return runtime->eval_script(view, "report('still ' + location.origin)").has_value(); });
  auto still = server.wait_for_request("GET /report?still", 20s);
  ASSERT_TRUE(still);
  EXPECT_EQ(reported(*still), "still " + server.origin());
  EXPECT_TRUE(host.seen("get").empty());
  for (const Seen& navigation : host.seen("navigation")) {
    EXPECT_THAT(navigation.text, ::testing::Not(HasSubstr("app:")));
  }
}

class WithoutWebProcessExtension : public RuntimeTest {
 protected:
  WithoutWebProcessExtension() { without_web_process_extension = true; }
};

// Where a remote page's request gets past its web process (here: no extension loaded), the
// runtime still answers it without asking the host, and reads nothing of its body.
TEST_F(WithoutWebProcessExtension, remote_webview_requests_to_the_app_scheme_end_before_the_host) {
  HttpServer server({{"/remote.html", {.body = std::string(kRemotePageSendingToTheAppScheme)}},
                     {"/report", {.content_type = "text/plain"}}});
  host.pages["/index.html"] = "<p>local only</p>";
  add_webview(open_window(), server.origin() + "/remote.html", false);
  expect_every_request_failed_before_the_host(server, host);
}

TEST_F(RuntimeTest, start_scripts_run_in_order_in_top_document_and_every_frame_before_page) {
  HttpServer server(
      {{"/frame.html", {.body = "<script>report('remote frame ' + window.__second)</script>"}},
       {"/report", {.content_type = "text/plain"}}});
  host.pages["/index.html"] =
      "<script>report('top ' + window.__second)</script>"
      "<iframe src='app://localhost/frame.html'></iframe>"
      "<iframe src='" +
      server.origin() + "/frame.html'></iframe>";
  host.pages["/frame.html"] = "<script>report('frame ' + window.__second)</script>";
  WindowId window = open_window();
  add_webview(window, "app://localhost/index.html", true,
              {"window.__first = 'one';", "window.__second = window.__first + '-two';"});
  ASSERT_TRUE(host.wait_for("report", 2));
  EXPECT_THAT(texts(host.seen("report")), UnorderedElementsAre("top one-two", "frame one-two"));
  auto remote = server.wait_for_request("GET /report?", 20s);
  ASSERT_TRUE(remote);
  EXPECT_EQ(reported(*remote), "remote frame one-two");
}

TEST_F(RuntimeTest, navigation_refused_by_host_leaves_the_page_in_place) {
  host.pages["/index.html"] = R"(<script>
    addEventListener('load', () => {
      location.href = 'app://localhost/refused.html';
      setTimeout(() => report('still ' + location.pathname), 300);
    });
  </script>)";
  host.pages["/refused.html"] = "<p>never</p>";
  WindowId window = open_window();
  add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  EXPECT_EQ(host.seen("report")[0].text, "still /index.html");
  EXPECT_THAT(texts(host.seen("navigation")), Contains("app://localhost/refused.html"));
  EXPECT_THAT(texts(host.seen("get")), ::testing::Not(Contains("/refused.html")));
  EXPECT_EQ(host.seen("document").size(), 1u);
}

// A routed navigation that the web process tells apart (the page sends no referrer): the top
// document's is cancelled before any request leaves, its route runs and the page stays, without
// an error page; a frame's of another origin goes on unrouted, and the frame loads the address.
TEST_F(RuntimeTest, routed_navigation_runs_its_route_for_the_top_document_and_loads_in_a_frame) {
  HttpServer server({{"/page.html", {.body = R"(<meta name="referrer" content="no-referrer">
  <iframe id="frame"></iframe><script>
    window.state = 'old page';
    addEventListener('message', (event) => report(event.data));
    report('loaded');
  </script>)"}},
                     {"/frame.html", {.body = R"(<script>
    addEventListener('message', (event) => { location.href = event.data; });
    parent.postMessage('frame ready', '*');
  </script>)"}},
                     {"/routed.html", {.body = R"(<script>
    addEventListener('message', (event) => { location.href = event.data; });
    parent.postMessage('frame loaded ' + location.search, '*');
  </script>)"}},
                     {"/report", {.content_type = "text/plain"}}});
  const std::string frame_origin = server.localhost_origin();
  WindowId window = open_window();
  WebviewId view = add_webview(window, server.origin() + "/page.html", false);
  ASSERT_TRUE(server.wait_for_request("GET /report?loaded", 20s));
  auto run = [&](const std::string& script) {
    on_loop([&] { return runtime->eval_script(view, script).has_value(); });
  };
  run("document.getElementById('frame').src = '" + frame_origin + "/frame.html'");
  ASSERT_TRUE(server.wait_for_request("GET /report?frame%20ready", 20s));

  // The frame, twice; each navigation goes on in the frame.
  for (int i = 0; i < 2; ++i) {
    run("frames[0].postMessage('" + frame_origin + "/routed.html?n=" + std::to_string(i) +
        "', '*')");
    ASSERT_TRUE(
        server.wait_for_request("GET /report?frame%20loaded%20%3Fn%3D" + std::to_string(i), 20s));
  }
  EXPECT_TRUE(host.seen("routed").empty());

  // The top document.
  run("location.href = '/routed.html?top'");
  ASSERT_TRUE(host.wait_for("routed"));
  EXPECT_EQ(host.seen("routed")[0].text, server.origin() + "/routed.html?top");
  EXPECT_EQ(host.seen("routed")[0].id, view);
  run("setTimeout(() => report(state + ' at ' + location.pathname), 300)");
  ASSERT_TRUE(server.wait_for_request("GET /report?old%20page%20at%20%2Fpage.html", 20s));
  EXPECT_FALSE(server.wait_for_request("GET /routed.html?top", 0s));
  EXPECT_EQ(host.seen("routed").size(), 1u);
  for (const Seen& navigation : host.seen("navigation")) {
    EXPECT_THAT(navigation.text, ::testing::Not(HasSubstr("fw-routed")));
  }
}

// The application's own pages carry no fetch metadata; the web process tells their top document's
// navigation by the address its top document loads.
TEST_F(RuntimeTest, routed_navigation_of_an_app_page_is_told_apart_too) {
  host.pages["/index.html"] = R"(<meta name="referrer" content="no-referrer">
    <iframe src="app://localhost/frame.html"></iframe><script>
    window.state = 'old page';
    addEventListener('message', (event) => report(event.data));
  </script>)";
  host.pages["/frame.html"] = R"(<script>
    if (location.pathname === '/frame.html') location.href = '/routed.html?frame';
    else parent.postMessage('frame at ' + location.search, '*');
  </script>)";
  host.pages["/routed.html"] = host.pages["/frame.html"];
  WindowId window = open_window();
  WebviewId view = add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  EXPECT_EQ(host.seen("report")[0].text, "frame at ?frame");
  EXPECT_TRUE(host.seen("routed").empty());
  on_loop([&] {
    return runtime
        ->eval_script(view, "setTimeout(() => { location.href = '/routed.html?top'; }, 0)")
        .has_value();
  });
  ASSERT_TRUE(host.wait_for("routed"));
  EXPECT_EQ(host.seen("routed")[0].text, "app://localhost/routed.html?top");
  on_loop([&] {
    return runtime->eval_script(view, "setTimeout(() => report(state), 300)").has_value();
  });
  ASSERT_TRUE(host.wait_for("report", 2));
  EXPECT_EQ(host.seen("report")[1].text, "old page");
  // The frame's load only.
  auto loads = texts(host.seen("get"));
  EXPECT_EQ(std::count(loads.begin(), loads.end(), "/routed.html"), 1);
}

TEST_F(RuntimeTest, window_open_and_target_link_each_reach_new_window_handler_once) {
  host.pages["/index.html"] =
      "<a id='link' href='app://localhost/linked.html' target='_blank'>x</a>"
      "<script>report('loaded')</script>";
  WindowId window = open_window();
  WebviewId view = add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  auto windows_before = on_loop([] { return g_list_length(gtk_window_list_toplevels()); });
  on_loop([&] {
    return runtime
        ->eval_script(view,
                      "const opened = window.open('app://localhost/popup.html');"
                      "const empty = window.open('');"
                      "document.getElementById('link').click();"
                      "report('nulls ' + (opened === null) + ' ' + (empty === null));")
        .has_value();
  });
  ASSERT_TRUE(host.wait_for("report", 2));
  ASSERT_TRUE(host.wait_for("new-window", 3));
  EXPECT_EQ(host.seen("report")[1].text, "nulls true true");
  EXPECT_THAT(texts(host.seen("new-window")), UnorderedElementsAre("app://localhost/popup.html", "",
                                                                   "app://localhost/linked.html"));
  // A late duplicate would show up behind a marker request.
  on_loop([&] { return runtime->eval_script(view, "report('after')").has_value(); });
  ASSERT_TRUE(host.wait_for("report", 3));
  EXPECT_EQ(host.seen("new-window").size(), 3u);
  EXPECT_EQ(on_loop([] { return g_list_length(gtk_window_list_toplevels()); }), windows_before);
  EXPECT_TRUE(host.seen("get").size() == 1u) << "only the page itself was loaded";
}

TEST_F(RuntimeTest, attachment_download_is_saved_at_the_path_the_host_chose) {
  HttpServer server({{"/page.html",
                      {.body = "<a id='file' href='/report.txt'>file</a>"
                               "<script>report('loaded')</script>"}},
                     {"/report.txt",
                      {.content_type = "text/plain",
                       .body = "downloaded bytes",
                       .headers = {{"Content-Disposition", "attachment; filename=report.txt"}}}},
                     {"/report", {.content_type = "text/plain"}}});
  WindowId window = open_window();
  WebviewId view = add_webview(window, server.origin() + "/page.html", false);
  ASSERT_TRUE(server.wait_for_request("GET /report?loaded", 20s));
  on_loop([&] {
    return runtime->eval_script(view, "document.getElementById('file').click()").has_value();
  });
  ASSERT_TRUE(host.wait_for("download-finished"));
  auto requested = host.seen("download");
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0].id, view);
  EXPECT_EQ(requested[0].text, server.origin() + "/report.txt");
  EXPECT_EQ(std::filesystem::path(requested[0].extra).filename(), "report.txt");
  auto chosen = host.download_folder / "chosen-report.txt";
  EXPECT_EQ(host.seen("download-finished")[0].extra, "ok " + chosen.string());
  std::ifstream saved(chosen);
  std::stringstream content;
  content << saved.rdbuf();
  EXPECT_EQ(content.str(), "downloaded bytes");
}

TEST_F(RuntimeTest, download_whose_name_names_no_file_is_proposed_as_download) {
  const std::vector<std::string> names = {"", ".", ".."};
  std::map<std::string, HttpPage> pages = {
      {"/page.html", {.body = "<script>report('loaded')</script>"}},
      {"/report", {.content_type = "text/plain"}}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    pages["/file" + std::to_string(i)] = {
        .content_type = "text/plain",
        .body = "bytes " + std::to_string(i),
        .headers = {{"Content-Disposition", "attachment; filename=\"" + names[i] + "\""}}};
  }
  HttpServer server(std::move(pages));
  WindowId window = open_window();
  WebviewId view = add_webview(window, server.origin() + "/page.html", false);
  ASSERT_TRUE(server.wait_for_request("GET /report?loaded", 20s));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string click = "{ const a = document.createElement('a'); a.href = '/file" +
                              std::to_string(i) + "'; document.body.append(a); a.click(); }";
    on_loop([&] { return runtime->eval_script(view, click).has_value(); });
    ASSERT_TRUE(host.wait_for("download-finished", i + 1)) << i;
  }
  auto requested = host.seen("download");
  ASSERT_EQ(requested.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(std::filesystem::path(requested[i].extra).filename(), "download")
        << "filename=\"" << names[i] << "\": " << requested[i].extra;
  }
}

TEST_F(RuntimeTest, refused_download_saves_nothing_and_reports_no_end) {
  HttpServer server({{"/page.html", {.body = "<script>report('loaded')</script>"}},
                     {"/data.bin", {.content_type = "application/x-unknown-thing", .body = "xx"}},
                     {"/report", {.content_type = "text/plain"}}});
  host.allow_downloads = false;
  WindowId window = open_window();
  WebviewId view = add_webview(window, server.origin() + "/page.html", false);
  ASSERT_TRUE(server.wait_for_request("GET /report?loaded", 20s));
  on_loop([&] { return runtime->eval_script(view, "location.href = '/data.bin'").has_value(); });
  ASSERT_TRUE(host.wait_for("download"));
  on_loop([&] { return runtime->eval_script(view, "report('after')").has_value(); });
  ASSERT_TRUE(server.wait_for_request("GET /report?after", 20s));
  EXPECT_TRUE(host.seen("download-finished").empty());
  EXPECT_TRUE(std::filesystem::is_empty(host.download_folder));
}

// The first print() that the host allows shows a print dialog, which is not modal; while it shows,
// the page's further print() calls are refused without asking. What the user chooses there is
// printed: here to a file.
TEST_F(RuntimeTest, allowed_print_shows_one_dialog_that_prints_what_the_user_chose) {
  host.allow_print = true;
  // The engine holds a print() back until the page has loaded.
  host.pages["/index.html"] =
      "<p>Gedruckt</p><script>addEventListener('load', () => report('loaded'))</script>";
  WindowId window = open_window();
  WebviewId view = add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  auto print = [&] { return runtime->eval_script(view, "print()").has_value(); };
  ASSERT_TRUE(on_loop(print));
  ASSERT_TRUE(host.wait_for("print"));
  auto dialogs = [&] {
    std::vector<GtkWidget*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      if (GTK_IS_PRINT_UNIX_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
        found.push_back(GTK_WIDGET(it->data));
      }
    }
    g_list_free(windows);
    return found;
  };
  auto dialog = [&] { return dialogs().empty() ? nullptr : dialogs().front(); };
  ASSERT_TRUE(eventually([&] { return dialog() != nullptr; }));
  // While it shows, the page asks again: neither the host nor the user hears of it.
  ASSERT_TRUE(on_loop(print));
  ASSERT_TRUE(on_loop(print));
  const auto settled = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < settled) {
    ASSERT_EQ(host.seen("print").size(), 1u);
    ASSERT_EQ(on_loop([&] { return dialogs().size(); }), 1u);
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(eventually([&] { return dialog() != nullptr; }));
  EXPECT_FALSE(on_loop([&] { return gtk_window_get_modal(GTK_WINDOW(dialog())); }));
  // The user picks the printer that writes a file, and prints.
  const std::filesystem::path output = folder / "gedruckt.pdf";
  on_loop([&] {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gchar* uri = g_filename_to_uri(output.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog()), settings);
    g_object_unref(settings);
    return true;
  });
  ASSERT_TRUE(eventually([&] {
    return gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog())) != nullptr;
  }));
  on_loop([&] {
    gtk_dialog_response(GTK_DIALOG(dialog()), GTK_RESPONSE_OK);
    return true;
  });
  ASSERT_TRUE(eventually([&] {
    std::error_code error;
    return std::filesystem::file_size(output, error) > 0 && !error;
  }));
  std::ifstream file(output, std::ios::binary);
  std::string start(4, '\0');
  file.read(start.data(), 4);
  EXPECT_EQ(start, "%PDF");
  EXPECT_TRUE(on_loop([&] { return dialog() == nullptr; }));
}

TEST_F(RuntimeTest, event_reaches_page_dispatcher_as_arguments_not_script_text) {
  host.pages["/index.html"] = R"(<script>
    window.__SHELL__ = {event: {dispatch(event, payload, ids) {
      report(event + '|' + JSON.parse(payload).text + '|' + JSON.stringify(ids));
    }}};
    report('ready');
  </script>)";
  WindowId window = open_window();
  WebviewId view = add_webview(window, "app://localhost/index.html", true);
  ASSERT_TRUE(host.wait_for("report"));
  std::vector<std::uint64_t> ids{7, 9, 12};
  on_loop([&] {
    return runtime->deliver_event(view, "view", R"({"text":"</script>'\"); x"})", ids).has_value();
  });
  ASSERT_TRUE(host.wait_for("report", 2));
  EXPECT_EQ(host.seen("report")[1].text, "view|</script>'\"); x|[7,9,12]");
}

struct DialogCase {
  const char* name;
  std::optional<std::pair<std::string, std::string>> buttons;
  GtkResponseType pressed;
  bool answer;
};

TEST_F(RuntimeTest, dialog_answers_true_only_for_its_accepting_button) {
  const DialogCase cases[] = {
      {"ok button", std::nullopt, GTK_RESPONSE_OK, true},
      {"accepting caption", std::pair{"Installieren", "Abbrechen"}, GTK_RESPONSE_ACCEPT, true},
      {"declining caption", std::pair{"Installieren", "Abbrechen"}, GTK_RESPONSE_REJECT, false},
  };
  WindowId window = open_window();
  for (const DialogCase& row : cases) {
    std::promise<bool> answered;
    auto answer = answered.get_future();
    on_loop([&] {
      MessageDialog dialog{.title = "Brindlemoor", .text = row.name, .kind = MessageKind::Warning};
      dialog.buttons = row.buttons;
      runtime->show_message_dialog(dialog, window, [&](bool yes) { answered.set_value(yes); });
      return true;
    });
    bool clicked = on_loop([&] {
      for (GList* it = gtk_window_list_toplevels(); it != nullptr; it = it->next) {
        if (!GTK_IS_MESSAGE_DIALOG(it->data)) continue;
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(it->data), row.pressed);
        if (button == nullptr) continue;
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(it->data)), window_of(*runtime, window))
            << row.name;
        gtk_button_clicked(GTK_BUTTON(button));
        return true;
      }
      return false;
    });
    ASSERT_TRUE(clicked) << row.name;
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << row.name;
    EXPECT_EQ(answer.get(), row.answer) << row.name;
  }
}

TEST_F(RuntimeTest, a_question_declines_on_return_and_escape_and_accepts_only_a_chosen_button) {
  using fw::gtk::testing::Key;
  struct Row {
    const char* name;
    std::vector<Key> keys;
    bool answer;
  };
  const Row rows[] = {
      {"return", {Key::Enter}, false},
      {"escape", {Key::Escape}, false},
      // The keys do reach the dialog: moving to the accepting button and pressing it accepts.
      {"tab to the accepting button, then return", {Key::Tab, Key::Enter}, true},
  };
  WindowId window = open_window();
  for (const Row& row : rows) {
    std::promise<bool> answered;
    auto answer = answered.get_future();
    on_loop([&] {
      MessageDialog dialog{.title = "Brindlemoor", .text = row.name};
      dialog.buttons = std::pair{"Installieren", "Sp\u00e4ter"};
      runtime->show_message_dialog(dialog, window, [&](bool yes) { answered.set_value(yes); });
      return true;
    });
    // As a window manager gives a new dialog the keyboard: the user may be typing elsewhere.
    ASSERT_TRUE(eventually([] {
      GtkWindow* dialog = fw::gtk::testing::newest_message_dialog();
      if (dialog == nullptr) return false;
      gtk_window_present(dialog);
      return static_cast<bool>(gtk_window_has_toplevel_focus(dialog));
    })) << row.name;
    // What the user sees: the focus on the declining button, which is also the default.
    const std::string focused = on_loop([] {
      GtkWidget* focus = gtk_window_get_focus(fw::gtk::testing::newest_message_dialog());
      return focus != nullptr && GTK_IS_BUTTON(focus)
                 ? std::string(gtk_button_get_label(GTK_BUTTON(focus)))
                 : std::string("no button");
    });
    EXPECT_EQ(focused, "Sp\u00e4ter") << row.name;
    for (Key key : row.keys) fw::gtk::testing::press_key(key);
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << row.name;
    EXPECT_EQ(answer.get(), row.answer) << row.name;
    ASSERT_TRUE(eventually([] { return fw::gtk::testing::newest_message_dialog() == nullptr; }))
        << row.name;
  }
}

// Keys typed into a web view of a window that has the keyboard focus.
class KeyboardTest : public RuntimeTest {
 protected:
  // Brings the window forward and gives the web view the keyboard focus; false when it does not
  // get it.
  bool give_keyboard_focus(WindowId window, WebviewId view) {
    on_loop([&] {
      gtk_window_present(window_of(*runtime, window));
      gtk_widget_grab_focus(GTK_WIDGET(view_of(*runtime, view)));
      return true;
    });
    return eventually([&] {
      GtkWindow* native = window_of(*runtime, window);
      return gtk_window_has_toplevel_focus(native) &&
             gtk_window_get_focus(native) == GTK_WIDGET(view_of(*runtime, view));
    });
  }

  // A window with one local web view showing `page` (which reports once it has loaded), with the
  // keyboard focus; 0 when it does not get there.
  WebviewId focused_page(std::string page) {
    host.pages["/index.html"] = std::move(page);
    WindowId window = open_window();
    WebviewId view = add_webview(window, "app://localhost/index.html", true);
    if (!host.wait_for("report") || !give_keyboard_focus(window, view)) return 0;
    return view;
  }
};

TEST_F(KeyboardTest, accelerators_reach_menu_handler_while_webview_has_focus) {
  ASSERT_NE(focused_page("<input id='field' autofocus><script>report('loaded')</script>"), 0u);
  type_ctrl_key(XK_r);
  ASSERT_TRUE(host.wait_for("menu"));
  type_ctrl_key(XK_bracketleft);
  ASSERT_TRUE(host.wait_for("menu", 2));
  EXPECT_THAT(texts(host.seen("menu")), ElementsAre("reload", "back"));
}

TEST_F(KeyboardTest, page_sees_shortcut_keys_first_and_only_those_it_leaves_reach_the_menu) {
  // The page takes Ctrl+R for itself and leaves Ctrl+[ alone.
  ASSERT_NE(focused_page(R"(<input id='field' autofocus><script>
    addEventListener('keydown', (e) => {
      if (!e.ctrlKey || e.key === 'Control') return;
      if (e.key === 'r') e.preventDefault();
      report('keydown ' + e.key + (e.defaultPrevented ? ' taken' : ''));
    });
    report('loaded');
  </script>)"),
            0u);
  type_ctrl_key(XK_r);
  ASSERT_TRUE(host.wait_for("report", 2));
  type_ctrl_key(XK_bracketleft);
  ASSERT_TRUE(host.wait_for("report", 3));
  ASSERT_TRUE(host.wait_for("menu"));
  // A late second menu event would show up behind a marker key.
  type_ctrl_key(XK_b);
  ASSERT_TRUE(host.wait_for("report", 4));
  EXPECT_THAT(texts(host.seen("report")),
              ElementsAre("loaded", "keydown r taken", "keydown [", "keydown b"));
  EXPECT_THAT(texts(host.seen("menu")), ElementsAre("back"));
}

// What the user does in a web view is the user's action, told to the host once per press: a key
// (not a modifier alone, nor Escape) and a mouse button. What a script does there never is.
TEST_F(KeyboardTest, presses_in_a_web_view_are_the_users_actions_and_scripted_events_are_not) {
  const WebviewId view = focused_page(R"(<input id='field' autofocus><script>
    addEventListener('keydown', (e) => report('keydown ' + e.key));
    addEventListener('mousedown', (e) => report('mousedown ' + e.detail));
    report('loaded');
  </script>)");
  ASSERT_NE(view, 0u);
  ASSERT_TRUE(on_loop([&] {
    return runtime
        ->eval_script(view, R"(
      const field = document.getElementById('field');
      field.click();
      field.dispatchEvent(new KeyboardEvent('keydown', {key: 'x', bubbles: true}));
      field.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
      report('scripted');)")
        .has_value();
  }));
  ASSERT_TRUE(host.wait_for("report", 4));
  press_key(Key::Escape);
  type_text("Ab");  // Shift, then A, then b
  ASSERT_TRUE(host.wait_for("report", 8));
  auto [left, top] = on_loop([&] {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_of(*runtime, view))), &x, &y);
    return std::pair{x, y};
  });
  click(left + 200, top + 150);
  click(left + 200, top + 150);
  ASSERT_TRUE(host.wait_for("report", 10));
  EXPECT_THAT(texts(host.seen("report")),
              ElementsAre("loaded", "keydown x", "mousedown 0", "scripted", "keydown Escape",
                          "keydown Shift", "keydown A", "keydown b", "mousedown 1", "mousedown 2"));
  // A and b, and each press of the double click.
  EXPECT_EQ(host.seen("user-action").size(), 4u);
  for (const Seen& action : host.seen("user-action")) EXPECT_EQ(action.id, view);
}

TEST_F(RuntimeTest, keyboard_focus_stays_with_a_visible_webview_of_the_window) {
  host.pages["/index.html"] = "<p>page</p>";
  WindowId window = open_window();
  // Asked on the loop thread (eventually runs its check there).
  auto focused = [&](WebviewId id) {
    return gtk_window_get_focus(window_of(*runtime, window)) == GTK_WIDGET(view_of(*runtime, id));
  };
  // One layout pass: web views hidden and shown in the given order within one task of the loop.
  auto lay_out = [&](std::vector<std::pair<WebviewId, bool>> steps) {
    EXPECT_TRUE(on_loop([&] {
      bool done = true;
      for (auto [id, visible] : steps)
        done &= runtime->set_webview_visible(id, visible).has_value();
      return done;
    }));
  };
  // The window's first web view takes the focus; later ones leave it where it is.
  WebviewId rail = add_webview(window, "app://localhost/index.html", true);
  EXPECT_TRUE(eventually([&] { return focused(rail); }));
  WebviewId first = add_webview(window, "app://localhost/index.html", true, {}, {100, 0});
  WebviewId second = add_webview(window, "app://localhost/index.html", true, {}, {100, 0});
  EXPECT_TRUE(eventually([&] { return focused(rail); }));
  lay_out({{second, false}});
  on_loop([&] {
    gtk_widget_grab_focus(GTK_WIDGET(view_of(*runtime, first)));
    return true;
  });

  // Hiding the focused web view passes the focus to the one shown in its place, whichever of the
  // two comes first.
  lay_out({{second, true}, {first, false}});
  EXPECT_TRUE(eventually([&] { return focused(second); }));
  lay_out({{second, false}, {first, true}});
  EXPECT_TRUE(eventually([&] { return focused(first); }));
  // With none shown in its place, the first made that is visible takes it.
  lay_out({{first, false}});
  EXPECT_TRUE(eventually([&] { return focused(rail); }));
}

// Two web views of one window that overlap: the one made first is widened over the other and
// brought to the front, as a popup of its page that reaches beyond its usual strip would need.
class OverlapTest : public RuntimeTest {
 protected:
  // A web view with a transparent background that shows the application page at `path` with the
  // report script, at the window's top left.
  WebviewId add_transparent_webview(WindowId window, const std::string& path, LogicalSize size) {
    WebviewId id = next_webview++;
    WebviewSpec description{.label = "over",
                            .start_url = "app://localhost" + path,
                            .local = true,
                            .page_start_scripts = {std::string(kReportScript)},
                            .transparent_background = true,
                            .size = size};
    EXPECT_TRUE(
        on_loop([&] { return runtime->create_webview(window, id, description).has_value(); }));
    return id;
  }
};

TEST_F(OverlapTest, transparent_web_view_in_front_shows_the_one_beneath_and_takes_the_pointer) {
  host.pages["/over.html"] = R"(<body style="margin: 0; background: transparent">
      <div style="position: fixed; left: 10px; top: 20px; width: 250px; height: 100px;
                  background: #2b3138"></div>
      <script>
        addEventListener('click', (e) => report('over clicked ' + e.clientX + ',' + e.clientY));
        report('over loaded');
      </script>)";
  host.pages["/under.html"] = R"(<body style="background: #ffffff">
      <script>
        addEventListener('click', () => report('under clicked'));
        report('under loaded');
      </script>)";
  WindowId window = open_window({800, 600});
  WebviewId over = add_transparent_webview(window, "/over.html", {68, 600});
  add_webview(window, "app://localhost/under.html", true, {}, {0, 0}, {800, 600});
  ASSERT_TRUE(host.wait_for("report", 2));

  ASSERT_TRUE(on_loop([&] {
    return runtime->set_webview_size(over, {800, 600}).has_value() &&
           runtime->raise_webview(over).has_value();
  }));
  // The box reaches beyond the strip; where the page is transparent the other page shows.
  EXPECT_TRUE(comes_to_show(window, 150, 50, "2b3138")) << pixel(window, 150, 50);
  EXPECT_EQ(pixel(window, 400, 300), "ffffff");
  EXPECT_EQ(pixel(window, 30, 300), "ffffff");

  // The pointer reaches the web view in front, also where it is transparent.
  auto [left, top] = client_origin(window);
  click(left + 400, top + 300);
  ASSERT_TRUE(host.wait_for("report", 3));
  EXPECT_EQ(host.seen("report")[2].text, "over clicked 400,300");
}

// A transparent page whose opaque box shrinks: the engine draws the change over its last drawing,
// and only a web view drawn afresh shows what lies beneath where the box was.
TEST_F(OverlapTest, redrawn_transparent_web_view_keeps_nothing_of_a_box_that_shrank) {
  host.pages["/over.html"] = R"(<body style="margin: 0; background: transparent">
      <div id="box" style="position: fixed; left: 10px; top: 20px; width: 250px; height: 100px;
                           background: #2b3138"></div>
      <script>report('over loaded');</script>)";
  host.pages["/under.html"] = R"(<body style="background: #ffffff">
      <script>report('under loaded');</script>)";
  WindowId window = open_window({800, 600});
  WebviewId over = add_transparent_webview(window, "/over.html", {800, 600});
  add_webview(window, "app://localhost/under.html", true, {std::string(kReportScript)}, {0, 0},
              {800, 600});
  ASSERT_TRUE(host.wait_for("report", 2));
  ASSERT_TRUE(on_loop([&] { return runtime->raise_webview(over).has_value(); }));
  ASSERT_TRUE(comes_to_show(window, 150, 100, "2b3138"));

  ASSERT_TRUE(on_loop([&] {
    return runtime
        ->eval_script(over,
                      "document.getElementById('box').style.height = '30px';"
                      "requestAnimationFrame(() => requestAnimationFrame(() => report('shrunk')));")
        .has_value();
  }));
  ASSERT_TRUE(host.wait_for("report", 3));
  ASSERT_TRUE(comes_to_show(window, 150, 30, "2b3138"));
  ASSERT_TRUE(on_loop([&] { return runtime->redraw_webview(over).has_value(); }));

  EXPECT_TRUE(comes_to_show(window, 150, 100, "ffffff")) << pixel(window, 150, 100);
  EXPECT_TRUE(comes_to_show(window, 150, 30, "2b3138")) << pixel(window, 150, 30);
  // As wide as before once the redraw is done.
  auto width = [&] {
    return on_loop([&] {
      GtkAllocation allocation;
      gtk_widget_get_allocation(GTK_WIDGET(view_of(*runtime, over)), &allocation);
      return allocation.width;
    });
  };
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (width() != 800 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(width(), 800);
}

// The engine enlarges pages by the desktop's font resolution (large text); the runtime tells the
// same factor and reports its change.
TEST_F(RuntimeTest, text_scale_is_the_engines_page_zoom_and_its_change_is_reported) {
  host.pages["/index.html"] = R"(<script>
    report('width ' + innerWidth);
    addEventListener('resize', () => report('width ' + innerWidth));
  </script>)";
  WindowId window = open_window();
  add_webview(window, "app://localhost/index.html", true, {std::string(kReportScript)}, {0, 0},
              {400, 300});
  ASSERT_TRUE(host.wait_for("report"));
  double before = on_loop([&] { return runtime->window_text_scale(window).value(); });
  EXPECT_EQ(host.seen("report").back().text, "width " + std::to_string(std::lround(400 / before)));

  // As the desktop's settings service sets it when the user chooses large text.
  on_loop([] {
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", 120 * 1024, nullptr);
    return true;
  });

  auto reported_scale = [&] {
    for (const Seen& event : host.seen("window-event")) {
      if (event.text == "text-scale") return true;
    }
    return false;
  };
  EXPECT_TRUE(eventually(reported_scale));
  double after = on_loop([&] { return runtime->window_text_scale(window).value(); });
  EXPECT_DOUBLE_EQ(after, before * 1.25);
  std::string expected = "width " + std::to_string(std::lround(400 / after));
  EXPECT_TRUE(eventually([&] { return host.seen("report").back().text == expected; }))
      << host.seen("report").back().text << " instead of " << expected;
}

TEST_F(RuntimeTest, wide_child_webview_does_not_stop_the_window_from_shrinking) {
  WindowId window = open_window({800, 600}, 300, 200);
  add_webview(window, "about:blank", true, {}, {0, 0}, {1500, 900});
  EXPECT_EQ(on_loop([&] { return runtime->window_inner_size(window).value(); }),
            (PhysicalSize{800, 600}));
  on_loop([&] {
    GtkWindow* native = window_of(*runtime, window);
    int width = 0;
    int height = 0;
    gtk_window_get_size(native, &width, &height);
    gtk_window_resize(native, 400, height - 600 + 300);
    return true;
  });
  ASSERT_TRUE(host.wait_for("window-event"));
  auto resized = host.seen("window-event");
  EXPECT_EQ(resized.back().text, "resized");
  EXPECT_EQ(resized.back().extra, "400x300");
  EXPECT_EQ(on_loop([&] { return runtime->window_inner_size(window).value(); }),
            (PhysicalSize{400, 300}));
  EXPECT_EQ(on_loop([&] { return runtime->window_scale_factor(window).value(); }), 1.0);
}

TEST_F(RuntimeTest, drops_reach_the_page_only_without_native_drop_handling) {
  WindowId window = open_window();
  WebviewId native = add_webview(window, "about:blank", true);
  WebviewId page = next_webview++;
  WebviewSpec description{
      .label = "page", .start_url = "about:blank", .native_drop_handler = false};
  ASSERT_TRUE(
      on_loop([&] { return runtime->create_webview(window, page, description).has_value(); }));
  // GTK gives a drop to the innermost widget that is a drop target.
  EXPECT_TRUE(on_loop([&] {
    return gtk_drag_dest_get_target_list(GTK_WIDGET(view_of(*runtime, page))) != nullptr;
  }));
  EXPECT_TRUE(on_loop([&] {
    return gtk_drag_dest_get_target_list(GTK_WIDGET(view_of(*runtime, native))) == nullptr;
  }));
  EXPECT_TRUE(on_loop([&] {
    return gtk_drag_dest_get_target_list(
               gtk_widget_get_parent(GTK_WIDGET(view_of(*runtime, native)))) != nullptr;
  }));
}

TEST_F(RuntimeTest, closed_window_reports_close_request_then_its_webviews_and_itself_gone) {
  WindowId window = open_window();
  WebviewId view = add_webview(window, "about:blank", true);
  on_loop([&] { return runtime->close_window(window).has_value(); });
  ASSERT_TRUE(host.wait_for("window-gone"));
  std::vector<std::string> events;
  for (const Seen& one : host.seen("window-event")) events.push_back(one.text);
  EXPECT_THAT(events, ElementsAre("close-requested", "destroyed"));
  ASSERT_EQ(host.seen("webview-gone").size(), 1u);
  EXPECT_EQ(host.seen("webview-gone")[0].id, view);
  EXPECT_EQ(on_loop([&] { return runtime->window_inner_size(window).error().kind; }),
            ErrorKind::WindowNotFound);
  EXPECT_EQ(on_loop([&] { return runtime->eval_script(view, "1").error().kind; }),
            ErrorKind::WebviewNotFound);
}

TEST_F(RuntimeTest, web_views_composite_as_the_machine_allows) {
  // The settings keep the engine's own choice, or turn compositing off.
  auto policies = on_loop([] {
    WebKitSettings* engine_default = webkit_settings_new();
    WebKitSettings* with_gpu = make_web_settings(Compositing::EngineDefault);
    WebKitSettings* without = make_web_settings(Compositing::Never);
    std::vector<WebKitHardwareAccelerationPolicy> result = {
        webkit_settings_get_hardware_acceleration_policy(engine_default),
        webkit_settings_get_hardware_acceleration_policy(with_gpu),
        webkit_settings_get_hardware_acceleration_policy(without)};
    for (WebKitSettings* settings : {engine_default, with_gpu, without}) g_object_unref(settings);
    return result;
  });
  EXPECT_EQ(policies[1], policies[0]);
  EXPECT_EQ(policies[2], WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The runtime's web views carry the choice for this machine; where it is "never", the engine
  // itself has been told (its own default follows the variable), and composites nowhere.
  Compositing here = compositing_for(kDrmDeviceFolder, std::getenv(kDisableCompositingVariable));
  if (here == Compositing::Never) {
    EXPECT_EQ(policies[0], WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else {
    EXPECT_NE(policies[0], WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  WebviewId view = add_webview(open_window(), "app://localhost/index.html", true);
  EXPECT_EQ(on_loop([&] {
              return webkit_settings_get_hardware_acceleration_policy(
                  webkit_web_view_get_settings(view_of(*runtime, view)));
            }),
            here == Compositing::Never ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER : policies[0]);
}

TEST_F(RuntimeTest, panic_in_host_callback_leaves_loop_and_is_rethrown_from_run) {
  host.panic_on_menu = true;
  WindowId window = open_window();
  on_loop([&] {
    gtk_window_present(window_of(*runtime, window));
    return true;
  });
  ASSERT_TRUE(
      eventually([&] { return gtk_window_has_toplevel_focus(window_of(*runtime, window)); }));
  type_ctrl_key(XK_r);
  loop.join();
  ASSERT_TRUE(loop_failure);
  try {
    std::rethrow_exception(loop_failure);
  } catch (const base::Panic& panic) {
    EXPECT_EQ(panic.message(), "menu handler failed");
  }
  EXPECT_FALSE(runtime->post([] {})) << "the loop has ended";
}

}  // namespace
}  // namespace fw::gtk::testing
