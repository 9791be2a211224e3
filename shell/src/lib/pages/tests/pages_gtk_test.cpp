// Instance pages in the real engine (GTK runtime under Xvfb): the link-click and footer scripts,
// the routing of their clicks, real downloads into the Downloads folder, and a viewer window that
// closes itself after a download. The instance's site is served on 127.0.0.1; clicks are real
// pointer clicks. The tests run on a thread of their own while the event loop runs on the main
// thread, as in the program. Each test wants a fresh application (a viewer window it opens covers
// the main window): CTest runs each in a process of its own; a bare run of the program needs a
// filter.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/app.h"
#include "platform/framework/context.h"
#include "platform/framework/dialog.h"
#include "platform/framework/opener.h"
#include "platform/framework/runtime/gtk/gtk_runtime.h"
#include "platform/framework/runtime/gtk/tests/http_server.h"
#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/runtime/gtk/tests/pointer_click.h"
#include "platform/framework/runtime/gtk/tests/scratch_folder.h"
#include "platform/framework/runtime/gtk/tests/tests_beside_loop.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"
#include "platform/framework/webview.h"
#include "platform/framework/window.h"
#include "shell/src/lib/app/app_state.h"
#include "shell/src/lib/instances/tests/test_files.h"
#include "shell/src/lib/views/sync_views.h"

namespace brindlemoor {
namespace {

using namespace std::chrono_literals;
using fw::gtk::testing::click_in_window;
using fw::gtk::testing::ClickModifier;
using fw::gtk::testing::HttpPage;
using fw::gtk::testing::HttpServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The window "main" is titled so that a click finds it among the viewer windows.
constexpr const char* kMainTitle = "Instanzen";

// Links stand at fixed places of the page so that a pointer can click them: the first at
// y 10 to 50, the next 50 lower, and so on; the frame's link at y 260 to 300; below the frame the
// plain links without a target and the SVG link, again 50 apart from y 340 on. Frames of another
// origin (the same server under "localhost") that addFrame opens stand at y 500 to 580, the last
// one on top, its link (when it shows the cross-origin frame page) at y 510 to 550.
constexpr const char* kInstancePage = R"(<!doctype html><title>instance</title>
<style>
  body { margin: 0 }
  .spot { position: fixed; left: 10px; width: 300px; height: 40px; display: block }
  iframe { position: fixed; left: 10px; top: 250px; width: 400px; height: 80px; border: 0 }
  iframe.cross { top: 500px; background: white }
</style>
<a class="spot" id="same" style="top: 10px" href="/viewer.html?q=1" target="_blank">same</a>
<a class="spot" id="caps" style="top: 60px" href="/viewer.html?app_window=0" target="_BLANK">
  <img alt="caps" width="300" height="40"></a>
<a class="spot" id="other" style="top: 110px" href="https://other.example/page"
   target="_blank">other</a>
<a class="spot" id="file" style="top: 160px" href="/file.txt">file</a>
<iframe src="/frame.html"></iframe>
<a class="spot" id="plain" style="top: 340px" href="/viewer.html?plain=1">plain</a>
<a class="spot" id="plain-other" style="top: 390px" href="https://other.example/plain">plain</a>
<svg style="position: fixed; left: 10px; top: 440px" width="300" height="40">
  <a id="svg" href="viewer.html?svg=1" target="_blank"><rect width="300" height="40"/></a></svg>
<div class="app-footer"><span>&copy; Brindlemoor</span></div>
<script>
  window.log = (text) => fetch('/log?' + encodeURIComponent(text));
  document.addEventListener('click', (e) => {
    const link = e.target.closest('a');
    log('clicked ' + (link ? link.id : '-') + ' prevented ' + e.defaultPrevented);
  });
  window.addEventListener('load', () => log('instance loaded ' + location.search));
  window.addFrame = (path) => {
    const frame = document.createElement('iframe');
    frame.className = 'cross';
    frame.src = location.origin.replace('127.0.0.1', 'localhost') + path;
    document.body.append(frame);
  };
  // The last frame navigates itself to the address (or opens a frame of its own there, when the
  // message is {nest: address}).
  window.frameGoes = (message) => {
    const frames = document.querySelectorAll('iframe.cross');
    frames[frames.length - 1].contentWindow.postMessage(message, '*');
  };
</script>)";

// A third party's frame: a link of its own site that asks for a new tab (the link-click script
// marks it in the frame too), and it goes, or sends the top document, wherever its parent's
// message says.
constexpr const char* kCrossFramePage = R"(<!doctype html><title>cross</title>
<style>body { margin: 0 }</style>
<a id="cross" style="position: fixed; left: 0; top: 10px; width: 300px; height: 40px;
   display: block" href="/viewer.html?from=cross" target="_blank">cross</a>
<script>
  // An address to go to, {nest: address} for a frame of its own there, or {top: address} for the
  // top document.
  addEventListener('message', (event) => {
    if (event.data.top) {
      top.location = event.data.top;
      return;
    }
    if (!event.data.nest) {
      location.href = event.data;
      return;
    }
    const frame = document.createElement('iframe');
    frame.src = event.data.nest;
    document.body.append(frame);
  });
  window.addEventListener('load', () => fetch('/log?' + encodeURIComponent(
      'cross frame loaded')));
</script>)";

constexpr const char* kFramePage = R"(<!doctype html><title>frame</title>
<style>body { margin: 0 }</style>
<a id="inner" style="position: fixed; left: 0; top: 10px; width: 300px; height: 40px;
   display: block" href="/viewer.html?from=frame" target="_blank">inner</a>
<script>
  const log = (text) => fetch('/log?' + encodeURIComponent(text));
  document.addEventListener('click', (e) => log('frame clicked prevented ' + e.defaultPrevented));
  window.addEventListener('load', () => log('frame loaded ' + location.search));
</script>)";

constexpr const char* kViewerPage = R"(<!doctype html><title>viewer</title>
<a id="file" href="/file.txt">file</a>
<div class="app-footer"><span>Fu&szlig;zeile</span></div>
<script>
  window.addEventListener('load', () => fetch('/log?' + encodeURIComponent(
      'viewer loaded ' + location.search)));
</script>)";

constexpr const char* kFooterPages = R"(<!doctype html><title>footers</title>
<div class="footer"><span id="plain">Ohne</span></div>
<script>
  window.log = (text) => fetch('/log?' + encodeURIComponent(text));
  window.addEventListener('load', () => log('footers loaded'));
</script>)";

// What the handlers and pages told, shared by the loop thread and the test thread.
struct World {
  std::optional<fw::ApplicationHandle> app;
  std::shared_ptr<fw::Runtime> runtime;
  std::unique_ptr<HttpServer> server;
  std::filesystem::path folder;
  std::mutex mutex;
  std::vector<std::string> opened;  // what the system browser would have opened
};
World& world() {
  static World instance;
  return instance;
}

std::filesystem::path downloads() { return world().folder / "Downloads"; }

std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The decoded text of the first page log that starts with `prefix`; nothing after the time-out.
std::optional<std::string> wait_for_log(std::string_view prefix,
                                        std::chrono::milliseconds timeout = 20s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& request : world().server->requests()) {
      if (!request.starts_with("GET /log?")) continue;
      std::string text = percent_decoded(request.substr(9));
      if (text.starts_with(prefix)) return text;
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

std::vector<std::string> logs(std::string_view prefix) {
  std::vector<std::string> found;
  for (const std::string& request : world().server->requests()) {
    if (!request.starts_with("GET /log?")) continue;
    std::string text = percent_decoded(request.substr(9));
    if (text.starts_with(prefix)) found.push_back(text);
  }
  return found;
}

template <class Check>
bool eventually(Check check, std::chrono::milliseconds timeout = 20s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (check()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return check();
}

bool window_exists(std::string_view label) {
  return fw::window_by_label(*world().app, label).has_value();
}

std::vector<std::string> opened() {
  std::lock_guard lock(world().mutex);
  return world().opened;
}

fw::WebviewRef webview(std::string_view label) {
  return fw::webview_by_label(*world().app, label).value();
}

void wait_until_instance_loaded() {
  ASSERT_TRUE(wait_for_log("instance loaded"));
  ASSERT_TRUE(wait_for_log("frame loaded"));
}

// Nothing opened a window or started a sign-in.
void expect_nothing_routed() {
  EXPECT_EQ(app_state(*world().app).viewer_counter.load(), 0u);
  EXPECT_FALSE(window_exists("viewer-0"));
  EXPECT_THAT(opened(), IsEmpty());
}

// The user clicks an empty spot of the instance page: what the page starts next is the user's.
void user_clicks_the_page() { ASSERT_TRUE(click_in_window(kMainTitle, 900, 650)); }

// The next viewer window's label: viewer windows are numbered from the shell's counter.
std::string next_viewer_label() {
  return "viewer-" + std::to_string(app_state(*world().app).viewer_counter.load());
}

TEST(PagesGtk, plain_click_on_same_origin_blank_link_opens_a_viewer_for_the_unmarked_address) {
  wait_until_instance_loaded();
  std::string viewer = next_viewer_label();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 30));
  ASSERT_TRUE(wait_for_log("viewer loaded"));
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?q=1");
  EXPECT_TRUE(window_exists(viewer));
  // The page saw the click with its default action prevented; its own document stayed.
  EXPECT_EQ(wait_for_log("clicked same"), "clicked same prevented true");
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
  EXPECT_THAT(opened(), IsEmpty());
  for (const std::string& request : world().server->requests()) {
    EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr("app_window=1"))) << request;
  }
}

// The engine would abort the page's running requests had the marked navigation been let go.
TEST(PagesGtk, marked_click_keeps_the_requests_the_page_is_running) {
  wait_until_instance_loaded();
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), R"(
    fetch('/slow').then((r) => r.text()).then((t) => log('slow ' + t), () => log('slow failed'));)"));
  ASSERT_TRUE(world().server->wait_for_request("GET /slow", 20s));
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 30));
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?q=1");
  EXPECT_EQ(wait_for_log("slow "), "slow answered");
}

// A click that a script makes or dispatches is no user's click: the link-click script leaves it
// alone, and the new window the engine asks for then is refused without the user's action.
TEST(PagesGtk, scripted_or_dispatched_click_on_a_blank_link_opens_nothing) {
  wait_until_instance_loaded();
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), R"(
    const same = document.getElementById('same');
    same.click();
    same.dispatchEvent(new MouseEvent('click', {bubbles: true, cancelable: true, button: 0}));
    log('scripted clicks done');)"));
  ASSERT_TRUE(wait_for_log("scripted clicks done"));
  EXPECT_THAT(logs("clicked same"),
              ElementsAre("clicked same prevented false", "clicked same prevented false"));
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), "log('settled')"));
  ASSERT_TRUE(wait_for_log("settled"));
  expect_nothing_routed();
  EXPECT_THAT(logs("viewer loaded"), IsEmpty());
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
}

TEST(PagesGtk, ctrl_click_leaves_the_link_to_the_new_window_handler) {
  wait_until_instance_loaded();
  std::string viewer = next_viewer_label();
  // The image inside the link with target "_BLANK", clicked with Ctrl held.
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 80, ClickModifier::Ctrl));
  // A new-window request of the own site opens the address as it came, marker key included.
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?app_window=0");
  EXPECT_EQ(wait_for_log("clicked caps"), "clicked caps prevented false");
  EXPECT_TRUE(window_exists(viewer));
  EXPECT_THAT(opened(), IsEmpty());
}

// Ctrl, Shift or the middle button on a link without a target ask for a new tab, as in a browser:
// the instance's own site opens in a viewer window, another site in the system browser, and the
// instance page stays where it is.
TEST(PagesGtk, link_opened_apart_goes_to_a_viewer_or_the_browser_and_the_page_stays) {
  wait_until_instance_loaded();
  struct Row {
    const char* name;
    int y;
    ClickModifier modifier;
    fw::gtk::testing::Button button;
    const char* viewer_log;  // the viewer's load, or null when the browser opens `browser`
    const char* browser;
  };
  using fw::gtk::testing::Button;
  const Row rows[] = {
      {"ctrl_on_own_site", 360, ClickModifier::Ctrl, Button::Left, "viewer loaded ?plain=1", {}},
      {"shift_on_own_site", 360, ClickModifier::Shift, Button::Left, "viewer loaded ?plain=1", {}},
      {"middle_on_own_site",
       360,
       ClickModifier::None,
       Button::Middle,
       "viewer loaded ?plain=1",
       {}},
      {"ctrl_on_other_site",
       410,
       ClickModifier::Ctrl,
       Button::Left,
       {},
       "https://other.example/plain"},
      {"middle_on_other_site",
       410,
       ClickModifier::None,
       Button::Middle,
       {},
       "https://other.example/plain"},
  };
  for (const Row& row : rows) {
    std::size_t viewers = logs("viewer loaded").size();
    std::size_t browsed = opened().size();
    std::string viewer = next_viewer_label();
    ASSERT_TRUE(click_in_window(kMainTitle, 50, row.y, row.modifier, row.button)) << row.name;
    if (row.viewer_log != nullptr) {
      ASSERT_TRUE(eventually([&] { return logs("viewer loaded").size() == viewers + 1; }))
          << row.name;
      EXPECT_EQ(logs("viewer loaded").back(), row.viewer_log) << row.name;
      EXPECT_EQ(opened().size(), browsed) << row.name;
      ASSERT_TRUE(window_exists(viewer)) << row.name << ": the page itself went there";
      // The viewer window would cover the main window for the next click.
      ASSERT_TRUE(fw::close_window(fw::window_by_label(*world().app, viewer).value())) << row.name;
      ASSERT_TRUE(eventually([&] { return !window_exists(viewer); })) << row.name;
    } else {
      ASSERT_TRUE(eventually([&] { return opened().size() == browsed + 1; })) << row.name;
      EXPECT_EQ(opened().back(), row.browser) << row.name;
      EXPECT_FALSE(window_exists(viewer)) << row.name;
    }
  }
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), "log('still at ' + location.href)"));
  EXPECT_EQ(wait_for_log("still at "), "still at " + world().server->origin() + "/");
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
}

TEST(PagesGtk, svg_link_opens_a_viewer_at_its_href_resolved_against_the_page) {
  wait_until_instance_loaded();
  std::string viewer = next_viewer_label();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 460));
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?svg=1");
  EXPECT_EQ(wait_for_log("clicked svg"), "clicked svg prevented true");
  EXPECT_TRUE(window_exists(viewer));
  EXPECT_THAT(opened(), IsEmpty());
}

TEST(PagesGtk, blank_link_to_another_origin_goes_to_the_browser) {
  wait_until_instance_loaded();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 130));
  ASSERT_TRUE(eventually([] { return !opened().empty(); }));
  EXPECT_THAT(opened(), ElementsAre("https://other.example/page"));
  EXPECT_EQ(wait_for_log("clicked other"), "clicked other prevented false");
  EXPECT_FALSE(window_exists(next_viewer_label()));
  EXPECT_EQ(app_state(*world().app).viewer_counter.load(), 0u);
}

TEST(PagesGtk, link_in_a_same_origin_frame_navigates_that_frame_and_opens_nothing) {
  wait_until_instance_loaded();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 280));
  // The frame's own location, marker and all.
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?from=frame&app_window=1");
  EXPECT_EQ(wait_for_log("frame clicked"), "frame clicked prevented true");
  expect_nothing_routed();
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
}

TEST(PagesGtk, frame_of_another_site_routes_nothing_by_its_address_or_a_click) {
  wait_until_instance_loaded();
  fw::WebviewRef instance = webview("inst-t");
  // A frame of the third party's own whose address carries the marker.
  ASSERT_TRUE(fw::eval_script(instance, "addFrame('/cross-frame.html')"));
  ASSERT_TRUE(wait_for_log("cross frame loaded"));
  ASSERT_TRUE(fw::eval_script(instance, "frameGoes({nest: '/viewer.html?from=src&app_window=1'})"));
  EXPECT_EQ(wait_for_log("viewer loaded ?from=src"), "viewer loaded ?from=src&app_window=1");
  // A frame that sends itself, without a click, to the instance's sign-in start and ten times
  // to marked addresses.
  std::string start = world().server->origin() + "/api/auth/google/start.php?from=frame";
  ASSERT_TRUE(fw::eval_script(instance, "frameGoes('" + start + "')"));
  EXPECT_TRUE(world().server->wait_for_request("GET /api/auth/google/start.php?from=frame", 20s));
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(fw::eval_script(instance, "addFrame('/cross-frame.html')"));
    ASSERT_TRUE(eventually([&] { return logs("cross frame loaded").size() == i + 2; }));
    std::string marked = "/viewer.html?n=" + std::to_string(i) + "&app_window=1";
    ASSERT_TRUE(fw::eval_script(instance, "frameGoes('" + marked + "')"));
  }
  EXPECT_TRUE(eventually([] { return logs("viewer loaded ?n=").size() == 10; }));
  // A click on the frame's own marked link.
  ASSERT_TRUE(fw::eval_script(instance, "addFrame('/cross-frame.html')"));
  ASSERT_TRUE(eventually([] { return logs("cross frame loaded").size() == 12; }));
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 530));
  EXPECT_EQ(wait_for_log("viewer loaded ?from=cross"), "viewer loaded ?from=cross&app_window=1");
  expect_nothing_routed();
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
}

// The page's own navigations to a marked address (of its own site or another) and to the sign-in
// start open nothing while the user has not acted; right after a click each is routed, and none of
// them leaves the page or reaches the server.
// A third party's frame may send the top document elsewhere, but not to what the program routes,
// not even right after the user's click in the page.
TEST(PagesGtk, frame_of_another_site_sends_the_top_document_to_no_viewer_and_no_sign_in) {
  wait_until_instance_loaded();
  fw::WebviewRef instance = webview("inst-t");
  ASSERT_TRUE(fw::eval_script(instance, "addFrame('/cross-frame.html')"));
  ASSERT_TRUE(wait_for_log("cross frame loaded"));
  const std::string origin = world().server->origin();
  for (const std::string& address : {origin + "/viewer.html?from=frame&app_window=1",
                                     origin + "/api/auth/google/start.php?from=frame"}) {
    ASSERT_NO_FATAL_FAILURE(user_clicks_the_page());
    ASSERT_TRUE(fw::eval_script(instance, "frameGoes({top: '" + address + "'})"));
  }
  // The user's click on the page's own marked link comes after both and is routed.
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 30));
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?q=1");
  EXPECT_EQ(app_state(*world().app).viewer_counter.load(), 1u);
  EXPECT_THAT(logs("viewer loaded"), ElementsAre("viewer loaded ?q=1"));
  EXPECT_THAT(opened(), IsEmpty());
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
  for (const std::string& request : world().server->requests()) {
    EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr("from=frame"))) << request;
  }
}

// A key is the user's action as a click is: Enter on a focused link opens its viewer window.
TEST(PagesGtk, enter_on_a_focused_blank_link_opens_a_viewer) {
  wait_until_instance_loaded();
  std::string viewer = next_viewer_label();
  ASSERT_TRUE(fw::focus_window(fw::window_by_label(*world().app, "main").value()));
  ASSERT_TRUE(
      eventually([] { return fw::gtk::testing::window_has_keyboard_focus(*world().app, "main"); }));
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), R"(
    document.getElementById('same').focus();
    log('focused ' + document.activeElement.id);)"));
  ASSERT_EQ(wait_for_log("focused "), "focused same");
  fw::gtk::testing::press_key(fw::gtk::testing::Key::Enter);
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?q=1");
  EXPECT_TRUE(window_exists(viewer));
  EXPECT_THAT(opened(), IsEmpty());
}

TEST(PagesGtk, top_document_navigations_are_routed_only_after_the_user_acted) {
  wait_until_instance_loaded();
  fw::WebviewRef instance = webview("inst-t");
  const std::string other_site = world().server->localhost_origin();
  const std::string start = world().server->origin() + "/api/auth/google/start.php?from=top";
  // Without a click: nothing, though each address is tried twice.
  for (const std::string& address : {std::string("/viewer.html?from=alone&app_window=1"),
                                     other_site + "/viewer.html?from=alone&app_window=1"}) {
    for (int time = 0; time < 2; ++time) {
      ASSERT_TRUE(fw::eval_script(instance, "location.href = '" + address + "'"));
    }
  }
  ASSERT_TRUE(fw::eval_script(instance, "log('tried alone')"));
  ASSERT_TRUE(wait_for_log("tried alone"));
  expect_nothing_routed();
  // Each after a click of its own.
  ASSERT_NO_FATAL_FAILURE(user_clicks_the_page());
  ASSERT_TRUE(fw::eval_script(instance, "location.href = '/viewer.html?from=top&app_window=1'"));
  EXPECT_EQ(wait_for_log("viewer loaded"), "viewer loaded ?from=top");
  EXPECT_TRUE(window_exists("viewer-0"));
  ASSERT_TRUE(fw::close_window(fw::window_by_label(*world().app, "viewer-0").value()));
  ASSERT_TRUE(eventually([] { return !window_exists("viewer-0"); }));
  // A marked address of another site, though the engine may take it to another web process.
  ASSERT_NO_FATAL_FAILURE(user_clicks_the_page());
  ASSERT_TRUE(fw::eval_script(
      instance, "location.href = '" + other_site + "/viewer.html?from=site&app_window=1'"));
  EXPECT_EQ(wait_for_log("viewer loaded ?from=site"), "viewer loaded ?from=site");
  EXPECT_TRUE(window_exists("viewer-1"));
  ASSERT_TRUE(fw::close_window(fw::window_by_label(*world().app, "viewer-1").value()));
  ASSERT_TRUE(eventually([] { return !window_exists("viewer-1"); }));
  ASSERT_NO_FATAL_FAILURE(user_clicks_the_page());
  ASSERT_TRUE(fw::eval_script(instance, "location.href = '" + start + "'"));
  ASSERT_TRUE(eventually([] { return !opened().empty(); }));
  EXPECT_THAT(opened(), ElementsAre(::testing::StartsWith(start + "&app_port=")));
  // None left the instance's page, and no address reached the server.
  ASSERT_TRUE(fw::eval_script(instance, "log('settled')"));
  ASSERT_TRUE(wait_for_log("settled"));
  EXPECT_THAT(logs("instance loaded"), ElementsAre("instance loaded "));
  EXPECT_EQ(app_state(*world().app).viewer_counter.load(), 2u);
  for (const std::string& request : world().server->requests()) {
    EXPECT_THAT(request, ::testing::Not(::testing::HasSubstr("app_window=1"))) << request;
    EXPECT_FALSE(request.starts_with("GET /api/")) << request;
  }
}

// On an instance of the secure scheme, the sign-in start under the plain scheme is a plain
// navigation: the nonce and the listener's port would travel in clear text.
TEST(PagesGtk, plain_sign_in_start_on_a_secure_instance_goes_on_as_a_plain_navigation) {
  wait_until_instance_loaded();
  // The secure instance on the test server's host and port (whose page, spoken to in TLS, fails).
  std::string plain = world().server->origin();
  std::string secure = "https" + plain.substr(4);
  auto window = fw::window_by_label(*world().app, "main");
  ASSERT_TRUE(window);
  auto made = fw::add_child_webview(
      *window,
      instance_webview_builder(*world().app, url::url_parse(secure + "/").value(), "inst-s"),
      {0, 0}, {10, 10});
  ASSERT_TRUE(made);
  ASSERT_TRUE(fw::navigate_webview(
      *made, url::url_parse(plain + "/api/auth/google/start.php?from=plain").value()));
  EXPECT_TRUE(world().server->wait_for_request("GET /api/auth/google/start.php?from=plain", 20s));
  ASSERT_TRUE(fw::navigate_webview(
      *made, url::url_parse(secure + "/api/auth/google/start.php?from=secure").value()));
  ASSERT_TRUE(eventually([] { return !opened().empty(); }));
  EXPECT_THAT(opened(), ElementsAre(::testing::StartsWith(
                            secure + "/api/auth/google/start.php?from=secure&app_port=")));
}

TEST(PagesGtk, footer_gets_version_and_platform_once_per_document) {
  wait_until_instance_loaded();
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), R"(
    const span = document.querySelector('.app-footer span');
    log('footer ' + span.textContent + ' | ' + span.dataset.appVersion);
    document.dispatchEvent(new Event('DOMContentLoaded'));
    log('again ' + span.textContent);)"));
  EXPECT_EQ(wait_for_log("footer "), "footer \xC2\xA9 Brindlemoor \xC2\xB7 App 0.4.4 (Linux) | 1");
  EXPECT_EQ(wait_for_log("again "), "again \xC2\xA9 Brindlemoor \xC2\xB7 App 0.4.4 (Linux)");
}

TEST(PagesGtk, footer_script_leaves_other_footers_and_marked_spans_alone) {
  wait_until_instance_loaded();
  auto page = url::url_parse(world().server->origin() + "/footers.html").value();
  ASSERT_TRUE(fw::navigate_webview(webview("inst-t"), page));
  ASSERT_TRUE(wait_for_log("footers loaded"));
  ASSERT_TRUE(fw::eval_script(webview("inst-t"), R"(
    log('plain ' + document.getElementById('plain').textContent + ' | ' +
        document.getElementById('plain').dataset.appVersion);
    const marked = document.createElement('div');
    marked.className = 'app-footer';
    marked.innerHTML = '<span data-app-version="x">Vorher</span>';
    document.body.append(marked);
    document.dispatchEvent(new Event('DOMContentLoaded'));
    log('marked ' + marked.firstChild.textContent);
    marked.firstChild.dataset.appVersion = '';
    document.dispatchEvent(new Event('DOMContentLoaded'));
    log('emptied ' + marked.firstChild.textContent + ' | ' + marked.firstChild.dataset.appVersion);
  )"));
  EXPECT_EQ(wait_for_log("plain "), "plain Ohne | undefined");
  EXPECT_EQ(wait_for_log("marked "), "marked Vorher");
  EXPECT_EQ(wait_for_log("emptied "), "emptied Vorher \xC2\xB7 App 0.4.4 (Linux) | 1");
}

TEST(PagesGtk, download_lands_in_the_downloads_folder_under_a_free_name) {
  wait_until_instance_loaded();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 180));
  std::filesystem::path saved = downloads() / "file (1).txt";
  ASSERT_TRUE(eventually([&] { return test_support::read_file(saved) == "saved bytes\n"; }));
  EXPECT_EQ(test_support::read_file(downloads() / "file.txt"), "kept\n");
}

// Starts a download of `path` on the site from the instance page, as a click on a link.
void download_from_instance_page(const std::string& path) {
  ASSERT_TRUE(fw::eval_script(webview("inst-t"),
                              "(() => { const a = document.createElement('a');"
                              " a.href = '" +
                                  path +
                                  "';"
                                  " document.body.append(a); a.click(); })()"));
}

TEST(PagesGtk, missing_downloads_folder_is_made_and_the_download_lands_in_it) {
  wait_until_instance_loaded();
  std::filesystem::remove_all(downloads());
  ASSERT_NO_FATAL_FAILURE(download_from_instance_page("/file.txt"));
  ASSERT_TRUE(eventually(
      [&] { return test_support::read_file(downloads() / "file.txt") == "saved bytes\n"; }));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(std::filesystem::status(downloads()).permissions(),
            static_cast<std::filesystem::perms>(0755 & ~mask));
}

TEST(PagesGtk, downloads_land_under_names_that_can_be_made_and_taken_by_nothing) {
  wait_until_instance_loaded();
  std::filesystem::create_symlink("nowhere", downloads() / "linked.txt");
  struct Row {
    std::string path;
    std::string saved_as;
  };
  const std::vector<Row> rows = {
      {"/named-empty", "download"},
      {"/named-dot", "download (1)"},
      {"/named-dotdot", "download (2)"},
      {"/named-long", std::string(255 - fw::kDownloadSuffixBytes - 4, 'n') + ".txt"},
      {"/named-linked", "linked (1).txt"},
  };
  for (const Row& row : rows) {
    // One download each: the page starts one alone only every ten seconds.
    ASSERT_NO_FATAL_FAILURE(user_clicks_the_page());
    ASSERT_NO_FATAL_FAILURE(download_from_instance_page(row.path));
    EXPECT_TRUE(eventually([&] {
      return test_support::read_file(downloads() / row.saved_as) == "bytes of " + row.path;
    })) << row.path;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(downloads() / "linked.txt"));
}

TEST(PagesGtk, viewer_window_closes_itself_after_a_download) {
  wait_until_instance_loaded();
  std::string viewer = next_viewer_label();
  ASSERT_TRUE(click_in_window(kMainTitle, 50, 30));
  ASSERT_TRUE(wait_for_log("viewer loaded"));
  ASSERT_TRUE(window_exists(viewer));
  ASSERT_TRUE(fw::eval_script(webview(viewer), "document.getElementById('file').click()"));
  ASSERT_TRUE(world().server->wait_for_request("GET /file.txt", 20s));
  EXPECT_TRUE(eventually([&] { return !window_exists(viewer); }));
  EXPECT_FALSE(fw::webview_by_label(*world().app, viewer).has_value());
  EXPECT_TRUE(window_exists("main"));
}

// The main window with one instance web view of the test site filling it.
fw::Result<void> setup(fw::ApplicationHandle& app) {
  auto description = fw::describe_window(app, "main");
  fw::set_window_title(description, kMainTitle);
  fw::set_window_inner_size(description, 1000, 700);
  auto window = fw::build_window(std::move(description));
  if (!window) return base::unexpected(window.error());
  auto instance = url::url_parse(world().server->origin() + "/").value();
  auto made = fw::add_child_webview(*window, instance_webview_builder(app, instance, "inst-t"),
                                    {0, 0}, {1000, 700});
  if (!made) return base::unexpected(made.error());
  world().app = app;
  return {};
}

}  // namespace
}  // namespace brindlemoor

int main(int argc, char** argv) {
  using namespace brindlemoor;
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  World& shared = world();
  shared.folder = fw::gtk::testing::enter_scratch_folder();
  std::filesystem::create_directories(shared.folder / "config");
  std::filesystem::create_directories(downloads());
  {
    std::ofstream(downloads() / "file.txt") << "kept\n";
    std::ofstream(shared.folder / "config" / "user-dirs.dirs")
        << "XDG_DOWNLOAD_DIR=\"" << downloads().string() << "\"\n";
  }
  ::setenv("XDG_CONFIG_HOME", (shared.folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (shared.folder / "data").c_str(), 1);
  std::map<std::string, HttpPage> pages{
      {"/", {.body = kInstancePage}},
      {"/frame.html", {.body = kFramePage}},
      {"/cross-frame.html", {.body = kCrossFramePage}},
      {"/viewer.html", {.body = kViewerPage}},
      {"/footers.html", {.body = kFooterPages}},
      {"/log", {.content_type = "text/plain", .body = ""}},
      {"/slow", {.content_type = "text/plain", .body = "answered", .delay = 1s}},
      {"/file.txt",
       {.content_type = "text/plain",
        .body = "saved bytes\n",
        .headers = {{"Content-Disposition", "attachment; filename=\"file.txt\""}}}},
  };
  // Downloads whose names need care: none at all, longer than a file name may be, or the name of
  // a link that points nowhere.
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {"/named-empty", ""},
           {"/named-dot", "."},
           {"/named-dotdot", ".."},
           {"/named-long", std::string(296, 'n') + ".txt"},
           {"/named-linked", "linked.txt"}}) {
    pages[path] = {.content_type = "text/plain",
                   .body = "bytes of " + path,
                   .headers = {{"Content-Disposition", "attachment; filename=\"" + name + "\""}}};
  }
  shared.server = std::make_unique<HttpServer>(std::move(pages));

  shared.runtime =
      fw::new_gtk_runtime({.open_uri = [](std::string_view address) -> fw::Result<void> {
        std::lock_guard lock(world().mutex);
        world().opened.emplace_back(address);
        return {};
      }});
  fw::AppBuilder builder = fw::new_app_builder(shared.runtime);
  fw::register_plugin(builder, fw::opener_plugin());
  fw::register_plugin(builder, fw::dialog_plugin());
  fw::manage_state<AppState>(builder);
  fw::Context context;
  context.config.product_name = "Brindlemoor";
  context.config.version = "0.4.4";
  context.config.identifier = "de.brindlemoor.pages-gtk-test";
  context.package_info.name = "Brindlemoor";
  context.page_api_scripts = fw::page_api_scripts();
  return fw::gtk::testing::run_tests_beside_loop(std::move(builder), std::move(context), setup,
                                                 shared.folder);
}
