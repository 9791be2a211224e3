#pragma once

// What a real-window test reads from a running framework application on the GTK runtime: results
// of scripts run in its pages, where its windows and web views are on the screen, the pixels
// there, its menu bars and window titles. Free of GTK and WebKit types, so that tests of a program
// that reaches GTK only through the framework can use it.
//
// Threading: any thread but the loop thread (each call posts its work to the loop and waits for
// it, at most 20 s). A call that times out, or whose window or web view is gone, returns nothing
// (or an error text).

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/result.h"
#include "platform/framework/app.h"

namespace fw::gtk::testing {

// Runs `body` as the body of an async JavaScript function in the web view's top document (the
// page's own world: its globals are in reach) and returns its value as JSON (undefined as null).
// `arguments` become the function's parameters by name, as strings: data never has to be spliced
// into script text. A thrown exception or a rejected promise gives its text as the error.
base::Result<nlohmann::json, std::string> evaluate(
    const ApplicationHandle& app, std::string_view webview_label, std::string_view body,
    const std::map<std::string, std::string>& arguments = {});

// A rectangle in screen pixels.
struct ScreenBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// For test failure messages: "WxH+X+Y".
void PrintTo(const ScreenBox& box, std::ostream* out);

// Where the web view is on the screen; nothing when it is hidden, not yet laid out, or gone.
std::optional<ScreenBox> webview_screen_box(const ApplicationHandle& app,
                                            std::string_view webview_label);
// The window's client area (below its menu bar) on the screen; nothing when it is not shown.
std::optional<ScreenBox> client_screen_box(const ApplicationHandle& app,
                                           std::string_view window_label);

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
// For test failure messages: "rgb(R, G, B)".
void PrintTo(const Rgb& colour, std::ostream* out);

// The pixels of one screen row from x (inclusive) to x + width, as the screen shows them.
std::optional<std::vector<Rgb>> screen_row(const ApplicationHandle& app, int x, int y, int width);
// Writes the window (menu bar included) as it is on the screen into a PNG file, for a person to
// look at when a test fails; false when it cannot.
bool save_window_picture(const ApplicationHandle& app, std::string_view window_label,
                         const std::string& png_path);

// Asks for a new client-area size in screen pixels, as a user dragging the window's edge would;
// the window then gets its new allocation through the loop. False when the window is gone.
bool resize_client_area(const ApplicationHandle& app, std::string_view window_label, int width,
                        int height);
// Sets the desktop's font resolution in dots per inch, as the desktop's settings service does when
// the user changes the text size (GNOME's large text: 96 × 1.25); GDK_DPI_SCALE multiplies it.
// Every window of the process follows. False when the loop does not answer.
bool set_desktop_font_dpi(const ApplicationHandle& app, double dpi);
// Whether the window is the active toplevel with the keyboard focus.
bool window_has_keyboard_focus(const ApplicationHandle& app, std::string_view window_label);
// The startup id that the window carries for launchers and the window manager (its X property
// _NET_STARTUP_ID); nothing when it carries none.
std::optional<std::string> window_startup_id(const ApplicationHandle& app,
                                             std::string_view window_label);
// The label of the web view that is the window's focus widget (the one keys go to while the window
// has the keyboard focus); nothing when no web view is.
std::optional<std::string> focused_webview(const ApplicationHandle& app,
                                           std::string_view window_label);

// The captions of the window's menu bar, left to right, or with a path of captions from it
// ({"Bearbeiten"}) those of that submenu, top to bottom, as GTK shows them ("_" marks a mnemonic;
// a separator's is empty). Nothing when the window has no menu bar or the path leads nowhere.
std::optional<std::vector<std::string>> menu_captions(const ApplicationHandle& app,
                                                      std::string_view window_label,
                                                      const std::vector<std::string>& path = {});
// Where the menu item is on the screen, found by its path of captions from the window's menu bar
// ({"Brindlemoor", "Instanz hinzufügen …"}); nothing while it is not shown (a submenu is shown
// once its parent item was clicked).
std::optional<ScreenBox> menu_item_screen_box(const ApplicationHandle& app,
                                              std::string_view window_label,
                                              const std::vector<std::string>& captions);
// The titles of the process's visible ordinary windows (popups such as open menus left out).
std::optional<std::vector<std::string>> visible_window_titles(const ApplicationHandle& app);
// The titles of the process's visible dialogs (message dialogs, a print dialog, …).
std::optional<std::vector<std::string>> visible_dialog_titles(const ApplicationHandle& app);
// Whether a popup menu of the process is open (a context menu of the engine, for instance).
std::optional<bool> popup_menu_open(const ApplicationHandle& app);

// The process's open message dialog as the user sees it; the newest when several are open.
struct MessageDialogView {
  std::string title;
  std::string text;
  std::string focused_button;       // the caption of the button with the focus; empty when none
  bool has_keyboard_focus = false;  // whether keys typed now go to the dialog
};
// Nothing when no message dialog is open.
std::optional<MessageDialogView> open_message_dialog(const ApplicationHandle& app);
// How many message dialogs of the process are open.
std::optional<std::size_t> open_message_dialog_count(const ApplicationHandle& app);
// Brings the open message dialog forward with the keyboard focus, as a window manager does with a
// new dialog; false when none is open or it does not get the focus within 20 s.
bool focus_message_dialog(const ApplicationHandle& app);

}  // namespace fw::gtk::testing
