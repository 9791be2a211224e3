#include "platform/framework/runtime/gtk/window_keys.h"

#include <webkit2/webkit2.h>

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"

namespace fw::gtk {

struct WindowKeys::Waiting {
  WindowKeys* keys = nullptr;
  GdkEvent* event = nullptr;  // a copy: the key as it came
  guint timer = 0;
  GCancellable* question = nullptr;
  bool question_failed = false;  // the page's process ended before it answered
  bool taken_by_window = false;
};

namespace {

// Keys that may be one of the window's shortcuts or mnemonics; typing never is.
bool may_be_shortcut(const GdkEventKey& key) {
  constexpr guint kModifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  return (key.state & kModifiers) != 0 || (key.keyval >= GDK_KEY_F1 && key.keyval <= GDK_KEY_F35);
}

// The window's shortcuts and mnemonics, then its key bindings.
void run_window_shortcuts(GtkWindow* window, GdkEventKey* event) {
  if (gtk_window_activate_key(window, event)) return;
  gtk_bindings_activate_event(G_OBJECT(window), event);
}

bool same_key(const GdkEventKey& a, const GdkEventKey& b) {
  return a.time == b.time && a.keyval == b.keyval && a.state == b.state &&
         a.hardware_keycode == b.hardware_keycode;
}

}  // namespace

WindowKeys::WindowKeys(GtkRuntime& runtime, GtkWindow* window)
    : runtime_(runtime), window_(window) {}

WindowKeys::~WindowKeys() {
  while (!waiting_.empty()) forget(&waiting_.front());
}

gboolean WindowKeys::key_pressed(GdkEventKey* event) {
  // 1. A key the page handed back: the window's, unless the window took it already.
  for (Waiting& waiting : waiting_) {
    if (!same_key(waiting.event->key, *event)) continue;
    const bool taken = waiting.taken_by_window;
    forget(&waiting);
    // The web view lets it pass now; handing it over ends the engine's round.
    if (gtk_window_propagate_key_event(window_, event)) return TRUE;
    if (!taken) run_window_shortcuts(window_, event);
    return TRUE;
  }
  GtkWidget* focus = gtk_window_get_focus(window_);
  NativeWebview* page = WEBKIT_IS_WEB_VIEW(focus)
                            ? runtime_.find_webview(runtime_.webview_id_of(WEBKIT_WEB_VIEW(focus)))
                            : nullptr;
  // 2. A page without a process would swallow the key.
  if (page != nullptr && page->page_process_ended) {
    run_window_shortcuts(window_, event);
    return TRUE;
  }
  // 3. The focused widget first.
  if (gtk_window_propagate_key_event(window_, event)) {
    // 4. A page has it; until it answers, a possible shortcut waits here too.
    if (page != nullptr && may_be_shortcut(*event)) {
      Waiting& waiting = waiting_.emplace_back();
      waiting.keys = this;
      waiting.event = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
      waiting.timer = g_timeout_add(static_cast<guint>(kUnansweredKeyDelay.count()),
                                    &WindowKeys::on_page_silent, &waiting);
      waiting.question = g_cancellable_new();
      // Any answer of the page comes after its answer to the key: the page runs both in order.
      webkit_web_view_evaluate_javascript(page->view, "0", -1, nullptr, nullptr, waiting.question,
                                          &WindowKeys::on_page_answered, &waiting);
    }
    return TRUE;
  }
  run_window_shortcuts(window_, event);
  return TRUE;
}

void WindowKeys::forget(Waiting* waiting) {
  if (waiting->timer != 0) g_source_remove(waiting->timer);
  // The answer to the question still comes, as cancelled, and then looks for nothing.
  g_cancellable_cancel(waiting->question);
  g_object_unref(waiting->question);
  gdk_event_free(waiting->event);
  waiting_.remove_if([waiting](const Waiting& entry) { return &entry == waiting; });
}

gboolean WindowKeys::on_page_silent(gpointer data) {
  auto& waiting = *static_cast<Waiting*>(data);
  waiting.timer = 0;
  // The page neither took the key nor handed it back, and answered nothing else: it hangs.
  waiting.taken_by_window = true;
  // A shortcut may close the window, and this state with it: it acts on copies.
  GtkWindow* window = GTK_WINDOW(g_object_ref(waiting.keys->window_));
  GdkEvent* event = gdk_event_copy(waiting.event);
  // A page whose process has ended hands nothing back.
  if (waiting.question_failed) waiting.keys->forget(&waiting);
  run_window_shortcuts(window, &event->key);
  gdk_event_free(event);
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

void WindowKeys::on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value != nullptr) g_object_unref(value);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  const bool failed = error != nullptr;
  g_clear_error(&error);
  // 1. A cancelled question belongs to a key forgotten already (and `data` may be gone with it).
  if (cancelled) return;
  // 2. No answer from the page: its process ended meanwhile, and the key with it. The time-out
  //    decides, unless the key comes back first; once it has, nothing more comes.
  auto& waiting = *static_cast<Waiting*>(data);
  if (failed) {
    waiting.question_failed = true;
    if (waiting.taken_by_window) waiting.keys->forget(&waiting);
    return;
  }
  // 3. The page answers again, so it has dealt with the key, which it runs first: it took it, or
  //    it has handed it back already (which found the key here and forgot it).
  waiting.keys->forget(&waiting);
}

}  // namespace fw::gtk
