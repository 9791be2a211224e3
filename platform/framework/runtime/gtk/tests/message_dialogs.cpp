/*
 * Walks GTK's list of top-level windows and keeps the ones that are visible message dialogs, in
 * list order. The last of them is taken as the newest.
 */
#include "platform/framework/runtime/gtk/tests/message_dialogs.h"

namespace fw::gtk::testing {

std::vector<GtkWindow*> open_message_dialogs() {
  std::vector<GtkWindow*> found;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      found.push_back(GTK_WINDOW(it->data));
    }
  }
  // Only the list is freed. The windows it points to stay with GTK.
  g_list_free(windows);
  return found;
}

GtkWindow* newest_message_dialog() {
  const std::vector<GtkWindow*> open = open_message_dialogs();
  return open.empty() ? nullptr : open.back();
}

}  // namespace fw::gtk::testing
