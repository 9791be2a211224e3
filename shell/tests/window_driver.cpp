/*
 * Drives the program's window as a user would and reads its state back, for the window tests. Page
 * state comes from scripts run through in_page, where a failing script turns into a JSON object
 * that no expected value matches. Clicks land on screen points made from a page's own layout plus
 * the web view's box on the screen, and keys go through the fw::gtk::testing input helpers.
 * Waiting steps poll with eventually and report through gtest assertion results, so a failing test
 * shows why. The store file is read straight from config_dir().
 */
#include "shell/tests/window_driver.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "platform/framework/runtime/gtk/tests/key_press.h"
#include "platform/framework/window.h"
#include "shell/tests/program_under_test.h"

namespace brindlemoor::testing {
namespace {

// sameColour sets the page's farbe value on a fresh element and compares the two style strings, so
// both colours pass through the same browser normalisation before they are compared.
constexpr std::string_view kRailState = R"(
  const leiste = document.getElementById('leiste');
  const menue = document.getElementById('menue');
  const sameColour = (button, name) => {
    const probe = document.createElement('div');
    probe.style.backgroundColor = farbe(name);
    return probe.style.backgroundColor === button.style.backgroundColor;
  };
  return {
    form: !document.getElementById('voll').hidden,
    rail: !leiste.hidden,
    cancel: !document.getElementById('abbruch').hidden,
    focus: document.activeElement ? document.activeElement.id : '',
    error: document.getElementById('fehler').textContent,
    name: document.getElementById('n').value,
    address: document.getElementById('a').value,
    popup: menue.hidden ? null : menue.textContent,
    width: window.innerWidth,
    buttons: Array.from(leiste.querySelectorAll('button')).map((b) => ({
      text: b.textContent,
      classes: b.className,
      label: b.getAttribute('aria-label'),
      title: b.title,
      colour_by_name: b.classList.contains('inst') && sameColour(b, b.getAttribute('aria-label')),
    })),
  };)";

// The middle of the element's part inside the viewport, in page coordinates, when nothing covers
// it there.
constexpr std::string_view kClickPoint = R"(
  const element = document.querySelector(selector);
  if (!element) return {problem: 'no element ' + selector};
  const r = element.getBoundingClientRect();
  const left = Math.max(r.left, 0), right = Math.min(r.right, window.innerWidth);
  const top = Math.max(r.top, 0), bottom = Math.min(r.bottom, window.innerHeight);
  if (right - left < 2 || bottom - top < 2) return {problem: selector + ' is not in view'};
  const x = Math.floor((left + right) / 2), y = Math.floor((top + bottom) / 2);
  const hit = document.elementFromPoint(x, y);
  if (!hit || !element.contains(hit)) return {problem: selector + ' is covered at that point'};
  return {x, y};)";

}  // namespace

// The old picture is removed before the failure check, so a test that passes now leaves no picture
// behind from an earlier failed run.
void ProgramTest::TearDown() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path picture =
      keep_folder() / (std::string(test->test_suite_name()) + "." + test->name() + ".png");
  std::error_code ignored;
  std::filesystem::remove(picture, ignored);  // a picture of an earlier failure
  if (!HasFailure()) return;
  if (fw::gtk::testing::save_window_picture(program(), "main", picture.string())) {
    std::fprintf(stderr, "picture of the window: %s\n", picture.c_str());
  }
}

// check runs at least once, even with a zero timeout. The deadline is tested only after a failed
// check, so a call can run up to one 50 ms sleep plus one check past the timeout.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

::testing::AssertionResult comes_true(const std::function<::testing::AssertionResult()>& check,
                                      std::chrono::milliseconds timeout) {
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  // eventually's own result is not needed: it always calls check at least once, so last holds
  // either the success or the final failure.
  eventually(
      [&] {
        last = check();
        return static_cast<bool>(last);
      },
      timeout);
  return last;
}

// Wrapping the error in an object means a failed script compares unequal to any expected value
// instead of throwing.
nlohmann::json in_page(std::string_view webview_label, std::string_view body,
                       const std::map<std::string, std::string>& arguments) {
  auto value = fw::gtk::testing::evaluate(program(), webview_label, body, arguments);
  if (!value) return nlohmann::json{{"script failed", value.error()}};
  return std::move(value).value();
}

nlohmann::json rail_state() { return in_page("rail", kRailState); }

// The selector reaches the script as the named argument `selector`, not as part of its text.
nlohmann::json box_in_rail(std::string_view selector) {
  return in_page("rail", R"(
    const element = document.querySelector(selector);
    if (!element) return null;
    const r = element.getBoundingClientRect();
    return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
            viewport_width: window.innerWidth, viewport_height: window.innerHeight};)",
                 {{"selector", std::string(selector)}});
}

::testing::AssertionResult click_element(std::string_view webview_label, std::string_view selector,
                                         Button button) {
  // The page point is added to the view's screen origin: a view at (68, 30) and a point (100, 12)
  // give a click at (168, 42).
  nlohmann::json point = in_page(webview_label, kClickPoint, {{"selector", std::string(selector)}});
  // With no "x", the result is either kClickPoint's {problem} or in_page's {"script failed"}, and
  // the dump shows which.
  if (!point.contains("x")) return ::testing::AssertionFailure() << point.dump();
  auto box = box_of(webview_label);
  if (!box) return ::testing::AssertionFailure() << webview_label << " is not shown";
  fw::gtk::testing::click(box->x + point["x"].get<int>(), box->y + point["y"].get<int>(), button);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult choose_menu_item(const std::string& menu, const std::string& item) {
  // The top-level item is found by the path {menu}. Its submenu opens only after the click, so the
  // entry's box is polled for until it exists.
  auto top = fw::gtk::testing::menu_item_screen_box(program(), "main", {menu});
  if (!top) return ::testing::AssertionFailure() << "no menu " << menu;
  fw::gtk::testing::click(top->x + top->width / 2, top->y + top->height / 2);
  std::optional<ScreenBox> entry;
  if (!eventually([&] {
        entry = fw::gtk::testing::menu_item_screen_box(program(), "main", {menu, item});
        return entry.has_value();
      })) {
    return ::testing::AssertionFailure() << "the menu " << menu << " did not open with " << item;
  }
  fw::gtk::testing::click(entry->x + entry->width / 2, entry->y + entry->height / 2);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult activate_main_window() {
  // focus_window's result is ignored. The only proof taken is that keyboard focus has actually
  // arrived, which can happen later.
  auto window = fw::window_by_label(program(), "main");
  if (!window) return ::testing::AssertionFailure() << "no window main";
  (void)fw::focus_window(*window);
  if (!eventually([] { return fw::gtk::testing::window_has_keyboard_focus(program(), "main"); })) {
    return ::testing::AssertionFailure() << "the window main did not get the keyboard focus";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult type_into_field(std::string_view webview_label, std::string_view id,
                                           std::string_view text) {
  std::map<std::string, std::string> field{{"id", std::string(id)}};
  // A real click moves the caret into the field, as a user's would. The focus is then awaited,
  // because keys typed before it lands would go elsewhere.
  if (auto clicked = click_element(webview_label, "#" + std::string(id)); !clicked) return clicked;
  if (!eventually([&] {
        return in_page(webview_label, "return document.activeElement.id === id", field) == true;
      })) {
    return ::testing::AssertionFailure() << "a click did not focus #" << id;
  }
  fw::gtk::testing::type_text(text);
  // The engine takes keys and clicks on separate ways: the next click waits for these keys.
  auto value = [&] {
    return in_page(webview_label, "return document.getElementById(id).value", field);
  };
  // The whole value must equal text, so a field that already held something fails here, and the
  // message shows what it holds.
  if (!eventually([&] { return value() == text; })) {
    return ::testing::AssertionFailure() << "#" << id << " holds " << value().dump();
  }
  return ::testing::AssertionSuccess();
}

// When only the body has the focus, that counts as nothing focused.
nlohmann::json focus_in_rail() {
  return in_page("rail", R"(
    const a = document.activeElement;
    if (!a || a === document.body) return null;
    return a.getAttribute('aria-label') || a.textContent;)");
}

::testing::AssertionResult focus_comes_to(const nlohmann::json& name) {
  if (!eventually([&] { return focus_in_rail() == name; }, 10s)) {
    return ::testing::AssertionFailure()
           << "the focus is on " << focus_in_rail().dump() << ", not on " << name.dump();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult keyboard_in_the_rail(std::size_t buttons) {
  // The button count is awaited first so that Tab meets a rail that is already built. The window
  // must hold the keyboard focus, or the Tab key would go elsewhere.
  if (!eventually([&] { return rail_state()["buttons"].size() == buttons; })) {
    return ::testing::AssertionFailure() << "the rail shows " << rail_state()["buttons"].dump();
  }
  if (auto active = activate_main_window(); !active) return active;
  fw::gtk::testing::press_key(fw::gtk::testing::Key::Tab);
  return focus_comes_to("Eins");
}

::testing::AssertionResult submit_form(std::string_view name, std::string_view address) {
  if (auto typed = type_into_field("rail", "n", name); !typed) return typed;
  if (auto typed = type_into_field("rail", "a", address); !typed) return typed;
  // Enter goes to the field "a", which the last type_into_field left focused.
  fw::gtk::testing::press_key(fw::gtk::testing::Key::Enter);
  return ::testing::AssertionSuccess();
}

bool form_shown_with_focus_in(const std::string& field) {
  nlohmann::json state = rail_state();
  // When the script failed, "form" is missing and the result is false.
  return state.value("form", false) && state.value("focus", "") == field;
}

// Until the load is complete the script returns '', so a title set early does not count as loaded.
bool page_loaded(std::string_view webview_label, const std::string& title) {
  return in_page(webview_label,
                 "return document.readyState === 'complete' ? document.title : ''") == title;
}

::testing::AssertionResult shown_beside_the_rail(std::string_view webview_label, int rail_width) {
  // With a client area at (0, 0), 1024 by 768, and width 68, the rail must be (0, 0, 68, 768) and
  // the site (68, 0, 956, 768).
  auto client = client_box();
  auto rail = box_of("rail");
  auto site = box_of(webview_label);
  if (!client || !rail || !site) return ::testing::AssertionFailure() << "a view is not shown";
  ScreenBox rail_box{client->x, client->y, rail_width, client->height};
  ScreenBox site_box{client->x + rail_width, client->y, client->width - rail_width, client->height};
  if (*rail != rail_box || *site != site_box) {
    return ::testing::AssertionFailure()
           << "rail " << ::testing::PrintToString(*rail) << ", " << webview_label << " "
           << ::testing::PrintToString(*site) << " in the client area "
           << ::testing::PrintToString(*client);
  }
  return ::testing::AssertionSuccess();
}

std::optional<ScreenBox> box_of(std::string_view webview_label) {
  return fw::gtk::testing::webview_screen_box(program(), webview_label);
}

std::optional<ScreenBox> client_box() {
  return fw::gtk::testing::client_screen_box(program(), "main");
}

std::optional<Rgb> screen_pixel(int x, int y) {
  auto row = fw::gtk::testing::screen_row(program(), x, y, 1);
  // Any row other than exactly one pixel gives nothing.
  if (!row || row->size() != 1) return std::nullopt;
  return row->front();
}

// The pairs start at offsets 1, 3 and 5, skipping '#': "#ff8000" gives (255, 128, 0). A text too
// short for three pairs makes substr or std::stoi throw.
Rgb rgb_of(std::string_view hex) {
  auto part = [&](std::size_t at) {
    return static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16));
  };
  return Rgb{part(1), part(3), part(5)};
}

std::optional<std::string> store_text() {
  // The whole file is read in binary mode, so every byte is kept as stored.
  std::ifstream file(config_dir() / "instances.json", std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

nlohmann::json store_json() {
  auto text = store_text();
  if (!text) return nullptr;
  auto parsed = nlohmann::json::parse(*text, nullptr, false);
  // An unreadable file and unparsable text both give null, so callers cannot tell them apart.
  return parsed.is_discarded() ? nlohmann::json() : parsed;
}

std::string stored_id(std::size_t count, std::size_t n) {
  std::string id;
  // eventually's result is ignored. When the count never matches, id stays empty.
  eventually([&] {
    nlohmann::json store = store_json();
    if (!store.is_object() || store["instances"].size() != count) return false;
    id = store["instances"][n]["id"];
    return true;
  });
  return id;
}

// "abc" gives the label "inst-abc".
std::string instance_label(std::string_view id) { return "inst-" + std::string(id); }

}  // namespace brindlemoor::testing
