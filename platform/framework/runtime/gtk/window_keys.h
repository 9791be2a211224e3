#pragma once

// The keys typed into a window. Internal to the GTK runtime; the event-loop thread.
//
// A key goes to the focused web view first, so that a page sees Ctrl+Z, Ctrl+C and the like before
// the menu does. The engine hands a key that the page did not take back to the window, and on that
// second round the web view lets it pass: then the window's shortcuts and mnemonics run, and its
// key bindings. GTK's own handler is never called: it tries the shortcuts first, and after a
// propagation it would hand the key to the web view again, which would return it once more.
//
// A page that cannot answer must not keep the window's shortcuts from the user (Ctrl+Q above
// all): a web view whose page process has ended gets no key, which the window takes at once; and a
// key that could be a shortcut (one with Ctrl, Alt or Super, or a function key) that the page has
// neither taken nor handed back within kUnansweredKeyDelay, while the page has not answered at all
// meanwhile, is taken by the window as if the page had handed it back. Should the page hand such a
// key back later after all, it is not acted on twice.

#include <chrono>
#include <list>

#include <gtk/gtk.h>

namespace fw::gtk {

class GtkRuntime;

inline constexpr std::chrono::milliseconds kUnansweredKeyDelay{500};

class WindowKeys {
 public:
  WindowKeys(GtkRuntime& runtime, GtkWindow* window);
  // Drops the keys still waiting for their page (their timers and questions too).
  ~WindowKeys();
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

  // The window's key-press handler; always TRUE (the key is handled here or handed on).
  gboolean key_pressed(GdkEventKey* event);

  struct Waiting;  // a key handed to a page that has not answered yet

 private:
  void forget(Waiting* waiting);
  static gboolean on_page_silent(gpointer data);
  static void on_page_answered(GObject* view, GAsyncResult* result, gpointer data);

  GtkRuntime& runtime_;
  GtkWindow* window_;
  std::list<Waiting> waiting_;
};

}  // namespace fw::gtk
