#include "platform/framework/runtime/gtk/tests/message_dialogs.h"

namespace fw::gtk::testing {

GtkWindow* newest_message_dialog() {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      found = GTK_WINDOW(it->data);
    }
  }
  g_list_free(windows);
  return found;
}

}  // namespace fw::gtk::testing
