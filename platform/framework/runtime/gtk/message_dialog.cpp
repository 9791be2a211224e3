// Message dialogs: a GtkMessageDialog, modal to its parent, answered asynchronously.

#include "platform/framework/runtime/gtk/gtk_runtime_impl.h"
#include "platform/framework/runtime/gtk/menu_bar.h"

namespace fw::gtk {

namespace {

struct OpenDialog {
  GtkRuntime* runtime;
  std::uint64_t number;
};

// The answer is given once: by a button, or false when the dialog goes any other way.
void answer(OpenDialog& dialog, bool accepted) {
  auto& pending = dialog.runtime->pending_answers();
  auto found = pending.find(dialog.number);
  if (found == pending.end()) return;
  auto on_answer = std::move(found->second);
  pending.erase(found);
  dialog.runtime->guarded([&] { on_answer(accepted); });
}

void on_response(GtkDialog* widget, int response, gpointer data) {
  answer(*static_cast<OpenDialog*>(data),
         response == GTK_RESPONSE_OK || response == GTK_RESPONSE_ACCEPT);
  gtk_widget_destroy(GTK_WIDGET(widget));
}

void on_destroy(GtkWidget*, gpointer data) { answer(*static_cast<OpenDialog*>(data), false); }

}  // namespace

void GtkRuntime::show_message_dialog(const MessageDialog& dialog, std::optional<WindowId> parent,
                                     std::function<void(bool)> on_answer) {
  NativeWindow* owner = parent ? find_window(*parent) : nullptr;
  GtkWidget* widget = gtk_message_dialog_new(
      owner != nullptr ? owner->window : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      dialog.kind == MessageKind::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
      dialog.buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s", dialog.text.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), dialog.title.c_str());
  if (dialog.buttons) {
    // Declining first: GTK's button order puts the accepting button last.
    gtk_dialog_add_button(GTK_DIALOG(widget), mnemonic_caption(dialog.buttons->second).c_str(),
                          GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(widget), mnemonic_caption(dialog.buttons->first).c_str(),
                          GTK_RESPONSE_ACCEPT);
    // A dialog may come up while the user types elsewhere: Return must not accept what nobody
    // read. The declining button is the default, and the dialog gives it the focus when shown.
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_REJECT);
  }
  std::uint64_t number = next_dialog_number();
  pending_answers_.emplace(number, std::move(on_answer));
  auto* open = new OpenDialog{this, number};
  g_signal_connect(widget, "response", G_CALLBACK(on_response), open);
  g_signal_connect_data(
      widget, "destroy", G_CALLBACK(on_destroy), open,
      [](gpointer p, GClosure*) { delete static_cast<OpenDialog*>(p); }, G_CONNECT_DEFAULT);
  gtk_widget_show(widget);
}

}  // namespace fw::gtk
