#pragma once

// What the program's window tests do as a user would (clicks and keys through the X server at
// places taken from the pages' own layout) and what they read back (page state, boxes on the
// screen, the store file). Test thread only; every wait has a time-out.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/framework/runtime/gtk/tests/pointer.h"
#include "platform/framework/runtime/gtk/tests/window_probe.h"

namespace brindlemoor::testing {

using namespace std::chrono_literals;
using fw::gtk::testing::Button;
using fw::gtk::testing::Rgb;
using fw::gtk::testing::ScreenBox;

// Every test starts the program afresh (see program_under_test.h); a failed test leaves a picture
// of the window in keep_folder(), named after the test.
class ProgramTest : public ::testing::Test {
 protected:
  void TearDown() override;
};

// One fixture per start-up situation (start_states.h); the suite's name selects it.
class FirstStart : public ProgramTest {};
class StoredInstances : public ProgramTest {};
class HandWrittenStore : public ProgramTest {};
class RefusedStoreBesideAddressFile : public ProgramTest {};
class LongList : public ProgramTest {};
class HostileInstance : public ProgramTest {};
class HostileInstanceBesideMailProgram : public ProgramTest {};
class RunawayInstance : public ProgramTest {};
class LargeText : public ProgramTest {};
class StoredInstancesOnSessionBus : public ProgramTest {};
class DownloadInstance : public ProgramTest {};
class UnreachableInstances : public ProgramTest {};
class FullStoreFolder : public ProgramTest {};
class StoreWithByteOrderMark : public ProgramTest {};
class NamedPipeStoreBesideAddressFile : public ProgramTest {};
class NamedPipeAddressFile : public ProgramTest {};
class FirstStartInGerman : public ProgramTest {};
class FirstStartInC : public ProgramTest {};

// Asks `check` every 50 ms until it holds (true) or the time is up (false).
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds timeout = 20s);
// The same for a check that explains itself: its last failure when it never held.
::testing::AssertionResult comes_true(const std::function<::testing::AssertionResult()>& check,
                                      std::chrono::milliseconds timeout = 20s);

// The value of `body` run in the web view's page (see fw::gtk::testing::evaluate); when the script
// fails, an object {"script failed": reason}, which matches no expected value.
nlohmann::json in_page(std::string_view webview_label, std::string_view body,
                       const std::map<std::string, std::string>& arguments = {});

// The rail page as the user sees it: {"form", "rail", "cancel" (each shown or not), "focus" (id
// of the focused element), "error", "name", "address" (the form's texts), "popup" (its text, null
// while hidden), "width" (the page's viewport width), "buttons": [{"text", "classes", "label",
// "title", "colour_by_name"}]}.
nlohmann::json rail_state();

// The box of the first element that matches the selector, in the rail page's coordinates (CSS
// pixels), with the page's viewport size: {left, top, right, bottom, viewport_width,
// viewport_height}; null when nothing matches.
nlohmann::json box_in_rail(std::string_view selector);

// Clicks the first element that matches the CSS selector in the web view, in the middle of the part
// of it that the web view shows, after checking that nothing covers that point.
::testing::AssertionResult click_element(std::string_view webview_label, std::string_view selector,
                                         Button button = Button::Left);

// Clicks the menu bar's item, then the item of its submenu, as a user would.
::testing::AssertionResult choose_menu_item(const std::string& menu, const std::string& item);

// Gives the window "main" the keyboard focus, as a user who activates it.
::testing::AssertionResult activate_main_window();

// Clicks into the text field with the id, types the text (at the caret) and waits until the field
// holds it.
::testing::AssertionResult type_into_field(std::string_view webview_label, std::string_view id,
                                           std::string_view text);

// The accessible name of the rail page's focused element (its label, else its text); null when
// nothing there has the focus.
nlohmann::json focus_in_rail();
// Whether the rail page's focus comes to the element of that accessible name within 10 s.
::testing::AssertionResult focus_comes_to(const nlohmann::json& name);
// Once the rail shows `buttons` buttons: the window takes the keys, and Tab leads from the page's
// start to the first instance button, "Eins".
::testing::AssertionResult keyboard_in_the_rail(std::size_t buttons);

// Fills the rail's empty form (a click into each field, then the keys) and presses Enter.
::testing::AssertionResult submit_form(std::string_view name, std::string_view address);

// Whether the rail page shows its form with the focus in the field with the id.
bool form_shown_with_focus_in(const std::string& field);
// Whether the web view's page has loaded and carries the title.
bool page_loaded(std::string_view webview_label, const std::string& title);
// Whether the rail is the strip at the left edge of "main", `rail_width` px wide (68 at the
// standard text size), and the web view fills the rest.
::testing::AssertionResult shown_beside_the_rail(std::string_view webview_label,
                                                 int rail_width = 68);

// The web view's box on the screen and the client area of "main"; nothing while hidden.
std::optional<ScreenBox> box_of(std::string_view webview_label);
std::optional<ScreenBox> client_box();
// One pixel of the screen.
std::optional<Rgb> screen_pixel(int x, int y);
Rgb rgb_of(std::string_view hex);  // "#rrggbb"

// The store file as text (nothing when it cannot be read) and as JSON (null when it is no JSON).
std::optional<std::string> store_text();
nlohmann::json store_json();
// The id of the n-th stored instance (from 0), once the store file holds `count` of them; the empty
// text when it does not come to hold that many.
std::string stored_id(std::size_t count, std::size_t n);
// The label of an instance's web view.
std::string instance_label(std::string_view id);

}  // namespace brindlemoor::testing
