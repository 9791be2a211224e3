/*
 * Sends synthetic key events through the XTEST extension. They go over one display connection,
 * opened once here and shared with other test helpers under a single mutex. Each public function
 * takes the mutex, fakes the presses and releases, and ends with XSync, so the server has
 * processed them before it returns. Modifiers wrap a tap: Control around it for shortcuts, Shift
 * inside it for shifted keys.
 */
#include "platform/framework/runtime/gtk/tests/key_press.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/framework/runtime/gtk/tests/x_display.h"

namespace fw::gtk::testing {

Display* test_display() {
  // A connection of the test's own, so that the loop thread's connection is never shared.
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

std::mutex& test_display_mutex() {
  static std::mutex mutex;
  return mutex;
}

namespace {

// Shift goes down before the key and up after it, so the key is read as shifted.
void tap(Display* display, KeyCode key, bool shifted) {
  KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
}

void type_with_modifiers(unsigned long keysym, bool shifted) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  KeyCode control = XKeysymToKeycode(display, XK_Control_L);
  XTestFakeKeyEvent(display, control, True, CurrentTime);
  tap(display, XKeysymToKeycode(display, keysym), shifted);
  XTestFakeKeyEvent(display, control, False, CurrentTime);
  XSync(display, False);
}

// A value not listed falls back to Return, the initial symbol.
KeySym symbol_of(Key which) {
  KeySym symbol = XK_Return;
  switch (which) {
    case Key::Enter:
      symbol = XK_Return;
      break;
    case Key::Escape:
      symbol = XK_Escape;
      break;
    case Key::Tab:
      symbol = XK_Tab;
      break;
    case Key::Backspace:
      symbol = XK_BackSpace;
      break;
    case Key::Up:
      symbol = XK_Up;
      break;
    case Key::Down:
      symbol = XK_Down;
      break;
    case Key::Menu:
      symbol = XK_Menu;
      break;
    case Key::F10:
      symbol = XK_F10;
      break;
  }
  return symbol;
}

void press(Key which, bool shifted) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  tap(display, XKeysymToKeycode(display, symbol_of(which)), shifted);
  XSync(display, False);
}

}  // namespace

void type_ctrl_key(unsigned long keysym) { type_with_modifiers(keysym, false); }

void type_ctrl_shift_key(unsigned long keysym) { type_with_modifiers(keysym, true); }

void press_key(Key which) { press(which, false); }

void press_shift_key(Key which) { press(which, true); }

void type_text(std::string_view text) {
  std::lock_guard lock(test_display_mutex());
  Display* display = test_display();
  for (char c : text) {
    // Printable ASCII characters are their own key symbols.
    auto symbol = static_cast<KeySym>(static_cast<unsigned char>(c));
    KeyCode key = XKeysymToKeycode(display, symbol);
    // A character with no key in the current keyboard map is skipped, with no error.
    if (key == 0) continue;
    // Shift is needed when the key's unshifted symbol (group 0, level 0) differs from the wanted
    // one. For example, if 'A' shares a key whose level 0 symbol is 'a', the comparison is unequal
    // and the key is tapped with Shift.
    bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
    tap(display, key, shifted);
  }
  XSync(display, False);
}

}  // namespace fw::gtk::testing
